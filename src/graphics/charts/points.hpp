#pragma once

#include "graphics/charts/model.hpp"
#include "graphics/charts/scale.hpp"

#include <vector>

namespace quendry::graphics::charts {

struct Point {
    double x = 0.0;
    double y = 0.0;

    bool operator==(const Point&) const = default;
};

// Consecutive present values as drawing-area points; never empty.
using Run = std::vector<Point>;

// Cuts the series at every absent value: gaps in the data become gaps in the
// line, and an isolated value becomes a run of one point.
std::vector<Run> segment_points(const Series& values, const LinearScale& x_scale, const LinearScale& y_scale);

// The run followed by its feet on the baseline in reverse order, ready to be
// closed and filled; empty for an empty run.
std::vector<Point> area_polygon(const Run& run, double baseline_y);

} // namespace quendry::graphics::charts
