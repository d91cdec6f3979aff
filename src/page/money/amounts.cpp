/*
 * Writes the server's decimal-text amounts for the Money views and builds a money chart from a
 * series of them. amount_text drops the sign and groups the thousands. signed_amount_text puts a
 * minus sign back before the number for nonzero negatives. parse_amount is the one place where
 * text becomes a number, and it is used for the chart's values and its comparison.
 */
#include "page/money/amounts.hpp"

#include "graphics/charts/summary.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <format>

namespace quendry::page::money {

namespace {

// An entry that does not parse becomes an empty value, a gap. This keeps one entry per day.
graphics::charts::Series parse_series(const std::vector<std::string>& values)
{
    graphics::charts::Series series;
    series.reserve(values.size());
    for (const auto& value : values)
        series.push_back(parse_amount(value));
    return series;
}

} // namespace

std::string amount_text(std::string_view amount, std::string_view unit)
{
    if (amount.empty()) return "Not stated";
    if (amount.starts_with('-')) amount.remove_prefix(1);
    auto grouped = group_thousands(amount);
    if (unit.empty()) return grouped + " (unit not stated)";
    return std::format("{} {}", unit, grouped);
}

std::string signed_amount_text(std::string_view amount, std::string_view unit)
{
    auto text = amount_text(amount, unit);
    auto magnitude = amount.substr(amount.starts_with('-') ? 1 : 0);
    // "-0.00" is no debt; only a magnitude with a non-zero digit is signed.
    bool nonzero = std::ranges::any_of(magnitude, [](char c) { return c >= '1' && c <= '9'; });
    if (!amount.starts_with('-') || !nonzero) return text;
    // The sign goes right before the number, after the unit when there is one.
    auto at = unit.empty() ? 0 : unit.size() + 1;
    return text.insert(at, "\u2212");
}

std::string group_thousands(std::string_view text)
{
    std::string out;
    if (text.starts_with('-')) {
        out += '-';
        text.remove_prefix(1);
    }
    auto point = text.find('.');
    auto whole = text.substr(0, point);
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // A comma goes before each digit whose count of remaining digits is a multiple of three:
        // "1234567" becomes "1,234,567".
        if (i > 0 && (whole.size() - i) % 3 == 0) out += ',';
        out += whole[i];
    }
    // The fraction is copied as it is, point included: "1234.5678" becomes "1,234.5678".
    if (point != std::string_view::npos) out += text.substr(point);
    return out;
}

std::string share_text(double share)
{
    if (share == 0) return "0%";
    auto rounded = std::round(share);
    // A magnitude below 0.5 rounds to zero: 0.4 gives "less than 1%", while 0.5 gives "1%".
    if (rounded == 0) return "less than 1%";
    return std::format("{:.0f}%", rounded);
}

std::optional<double> parse_amount(std::string_view text)
{
    if (text.empty()) return std::nullopt;
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars must use up the whole text, so "12abc", " 12" and "+12" fail. Text that parses to
    // an infinity or NaN is refused by isfinite.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

MoneyChart chart_model(std::string_view title, std::string_view unit, const std::vector<std::string>& days,
    const std::vector<std::string>& values, const std::optional<std::vector<std::string>>& comparison)
{
    std::optional<std::string> latest;
    // The latest value is the last entry that is not empty, whether or not it parses. When every
    // entry is empty, latest stays unset.
    for (auto it = values.rbegin(); it != values.rend(); ++it) {
        if (!it->empty()) {
            latest = signed_amount_text(*it, unit);
            break;
        }
    }
    MoneyChart chart;
    chart.texts = graphics::charts::summary_texts_for_text(title, days, latest, std::nullopt);
    chart.model.name = std::string(title);
    chart.model.unit = std::string(unit);
    chart.model.days = days;
    chart.model.values = parse_series(values);
    // Without a comparison the model's comparison is left as it was built.
    if (comparison) chart.model.comparison = parse_series(*comparison);
    return chart;
}

} // namespace quendry::page::money
