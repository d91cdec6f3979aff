/*
 * Builds a chart's accessible title and description. The double and count variants only turn their
 * numbers into text and share one sentence builder.
 */
#include "graphics/charts/summary.hpp"

#include "graphics/charts/labels.hpp"

#include <format>
#include <ranges>

namespace quendry::graphics::charts {

std::optional<double> latest_value(const Series& values)
{
    // Scanning backwards stops at the most recent present entry; an empty or all-absent series
    // gives nothing.
    for (const auto& v : std::views::reverse(values)) {
        if (v) return v;
    }
    return std::nullopt;
}

ChartTexts summary_texts_for_text(std::string_view name, const std::vector<std::string>& days,
    const std::optional<std::string>& latest, const std::optional<std::string>& typical)
{
    std::string description = std::format("{} over {}: ", name, day_range_text(days));
    // With no latest value the typical one is not mentioned, even when it is present.
    if (!latest) {
        description += "nothing measured yet";
    } else if (!typical) {
        description += std::format("latest {}, not enough history yet for a typical value", *latest);
    } else {
        // Reads as "<name> over <range>: latest <x>, typical for you is <y>".
        description += std::format("latest {}, typical for you is {}", *latest, *typical);
    }
    return {std::format("{} chart", name), std::move(description)};
}

ChartTexts summary_texts(std::string_view name, std::string_view unit, const std::vector<std::string>& days,
    std::optional<double> latest, std::optional<double> typical)
{
    // Both values use the chart's unit. An absent value stays absent, so the sentence builder
    // picks the matching wording.
    auto write = [unit](std::optional<double> v) {
        return v ? std::optional<std::string>(format_value(unit, *v)) : std::nullopt;
    };
    return summary_texts_for_text(name, days, write(latest), write(typical));
}

ChartTexts summary_texts_for_counts(std::string_view name, const std::vector<std::string>& days,
    std::optional<std::uint64_t> latest, std::optional<std::uint64_t> typical)
{
    auto write = [](std::optional<std::uint64_t> v) {
        // Counts are printed exactly, with no rounding and no unit.
        return v ? std::optional<std::string>(std::to_string(*v)) : std::nullopt;
    };
    return summary_texts_for_text(name, days, write(latest), write(typical));
}

} // namespace quendry::graphics::charts
