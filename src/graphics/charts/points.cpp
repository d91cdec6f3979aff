/*
 * Converts a day series into drawing-area points split at gaps, and builds the fill outline under
 * one run.
 */
#include "graphics/charts/points.hpp"

#include <ranges>

namespace quendry::graphics::charts {

std::vector<Run> segment_points(const Series& values, const LinearScale& x_scale, const LinearScale& y_scale)
{
    std::vector<Run> runs;
    Run current;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i]) {
            // The x position comes from the day index, so runs after a gap keep their place: [1,
            // none, 3, 4] gives runs at indices 0 and 2 to 3.
            current.push_back({x_scale.map(static_cast<double>(i)), y_scale.map(*values[i])});
        } else if (!current.empty()) {
            runs.push_back(std::move(current));
            current = {};
        }
    }
    if (!current.empty()) runs.push_back(std::move(current));
    return runs;
}

std::vector<Point> area_polygon(const Run& run, double baseline_y)
{
    std::vector<Point> polygon;
    polygon.reserve(run.size() * 2);
    polygon.insert(polygon.end(), run.begin(), run.end());
    for (const Point& p : std::views::reverse(run))
        polygon.push_back({p.x, baseline_y});
    return polygon;
}

} // namespace quendry::graphics::charts
