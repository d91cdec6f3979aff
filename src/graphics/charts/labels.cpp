/*
 * Writes the texts on charts: numbers rounded to one decimal with an optional unit, dash-separated
 * day texts as a month abbreviation and a day, and the span of a day list. Whole numbers go
 * through a saturating integer conversion, and day texts that do not parse come back as given.
 */
#include "graphics/charts/labels.hpp"

#include "graphics/charts/scale.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <format>
#include <limits>
#include <optional>

namespace quendry::graphics::charts {

namespace {

constexpr std::array<std::string_view, 12> MONTHS
    = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Whole numbers are written as 64-bit integers: out-of-range values saturate
// and NaN becomes 0, so no number ever reads "nan" or "inf" on a chart.
std::int64_t saturating_int(double v)
{
    if (std::isnan(v)) return 0;
    constexpr auto lo = std::numeric_limits<std::int64_t>::min();
    constexpr auto hi = std::numeric_limits<std::int64_t>::max();
    // 2^63 is exactly representable; anything at or above it does not fit.
    if (v >= 9223372036854775808.0) return hi;
    // -2^63 itself fits, and returning lo for it gives the same value.
    if (v <= -9223372036854775808.0) return lo;
    return static_cast<std::int64_t>(v);
}

// A non-empty run of decimal digits with at most one leading "+".
template <typename T> std::optional<T> parse_unsigned(std::string_view part)
{
    if (part.starts_with('+')) part.remove_prefix(1);
    if (part.empty()) return std::nullopt;
    T value {};
    auto [end, err] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (err != std::errc() || end != part.data() + part.size()) return std::nullopt;
    return value;
}

} // namespace

std::string format_value(std::string_view unit, double v)
{
    // Rounds half away from zero at one decimal: 7.26 becomes 7.3, and 6.96 becomes 7.0, which
    // then prints as "7".
    double r = std::round(v * 10.0) / 10.0;
    std::string text;
    // Whole and non-finite values take the integer path. This also writes -0.04, rounded to -0.0,
    // as "0" rather than "-0.0", and turns infinities into the int64 limits.
    if (!std::isfinite(r) || std::abs(r - std::trunc(r)) < DEGENERATE_SPAN) {
        text = std::format("{}", saturating_int(std::trunc(r)));
    } else {
        text = std::format("{:.1f}", r);
    }
    if (!unit.empty()) {
        text += ' ';
        text += unit;
    }
    return text;
}

std::string format_day_label(std::string_view text)
{
    std::array<std::string_view, 3> parts;
    std::size_t count = 0;
    std::size_t start = 0;
    // Splits at dashes into at most three parts; meeting a fourth part returns the text unchanged.
    while (true) {
        std::size_t dash = text.find('-', start);
        if (count == parts.size()) return std::string(text);
        parts[count++] = text.substr(start, dash == std::string_view::npos ? std::string_view::npos : dash - start);
        if (dash == std::string_view::npos) break;
        start = dash + 1;
    }
    // Fewer than three parts, as in a text with no dash, is not a date.
    if (count != 3) return std::string(text);
    // The year part is never parsed, so any first part is accepted. The day only has to be a digit
    // run: "05" becomes 5, and 0 is accepted.
    auto month = parse_unsigned<std::uint64_t>(parts[1]);
    auto day = parse_unsigned<std::uint32_t>(parts[2]);
    if (!month || !day || *month < 1 || *month > 12) return std::string(text);
    return std::format("{} {}", MONTHS[*month - 1], *day);
}

std::string day_range_text(const std::vector<std::string>& days)
{
    // Only the first and last entries are read, in the order given.
    if (days.empty()) return "no days";
    // A list whose ends match names just one day.
    if (days.size() == 1 || days.front() == days.back()) return format_day_label(days.front());
    return format_day_label(days.front()) + " to " + format_day_label(days.back());
}

} // namespace quendry::graphics::charts
