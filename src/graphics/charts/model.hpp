#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quendry::graphics::charts {

// One entry per day; an absent entry is a gap in the line.
using Series = std::vector<std::optional<double>>;

// What a chart area paints and describes. It is replaced whole, never edited
// in place, so the painter and the accessible texts always agree.
struct ChartModel {
    std::optional<double> typical {};
    std::string name {};
    std::string unit {}; // empty: numbers are written without a unit
    std::vector<std::string> days {};
    Series values {};
    std::optional<Series> comparison {};
};

// The accessible label and description of a chart area.
struct ChartTexts {
    std::string title;
    std::string description;

    bool operator==(const ChartTexts&) const = default;
};

} // namespace quendry::graphics::charts
