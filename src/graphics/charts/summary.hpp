#pragma once

#include "graphics/charts/model.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendry::graphics::charts {

// The last present entry, scanning from the end.
std::optional<double> latest_value(const Series& values);

// The accessible title ("<name> chart") and one-sentence description of a
// chart; the numbers are written with format_value and the unit.
ChartTexts summary_texts(std::string_view name, std::string_view unit, const std::vector<std::string>& days,
    std::optional<double> latest, std::optional<double> typical);

// The same with the latest and typical values as ready-made texts.
ChartTexts summary_texts_for_text(std::string_view name, const std::vector<std::string>& days,
    const std::optional<std::string>& latest, const std::optional<std::string>& typical);

// The same with whole counts, written as plain integers without a unit.
ChartTexts summary_texts_for_counts(std::string_view name, const std::vector<std::string>& days,
    std::optional<std::uint64_t> latest, std::optional<std::uint64_t> typical);

} // namespace quendry::graphics::charts
