/*
 * Paints one chart frame with cairo. Readings are first reduced to finite values, and a Domain
 * collects the lowest and highest of the values, the comparison and the typical value. Its bounds
 * feed two LinearScales: sample index across the padded width, and value up the padded height.
 * segment_points splits a series into runs at its gaps; each value run is filled down to the
 * baseline and then stroked. The comparison runs, the dashed typical line and the tick marks
 * follow on top, all between a cairo save and restore, so the line width and dash do not reach the
 * caller's context.
 */
#include "window/charts/paint.hpp"

#include "graphics/charts/ticks.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ranges>

namespace quendry::window::charts {

namespace gc = graphics::charts;

namespace {

constexpr double PAD = 6.0;
constexpr double PAD_COMPACT = 2.0;
constexpr double LINE_WIDTH = 2.0;
constexpr double LINE_WIDTH_COMPACT = 1.5;
constexpr double THIN_WIDTH = 1.0;
constexpr double TYPICAL_DASH[] = {2.0, 3.0};
constexpr double TICK_LENGTH = 4.0;
constexpr std::size_t MAX_TICKS = 4;

// An infinite or NaN reading would turn every other point into NaN once it
// enters the value domain; it is drawn as a gap instead.
gc::Series finite_only(const gc::Series& series)
{
    // The output keeps one slot per input slot, so an index still matches the same x position
    // after a bad reading becomes a gap.
    gc::Series out;
    out.reserve(series.size());
    for (const auto& v : series)
        out.push_back(v && std::isfinite(*v) ? v : std::nullopt);
    return out;
}

// Starts inverted (+inf, -inf) so that empty() holds until the first add; one value gives min ==
// max, and add(3) then add(7) gives 3..7.
struct Domain {
    double min = std::numeric_limits<double>::infinity();
    double max = -std::numeric_limits<double>::infinity();
    bool empty() const { return min > max; }
    void add(double v)
    {
        min = std::min(min, v);
        max = std::max(max, v);
    }
    void add(const gc::Series& series)
    {
        for (const auto& v : series) {
            if (v) add(*v);
        }
    }
};

void set_colour(cairo_t* cr, const gc::Rgba& c)
{
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
}

void fill_polygon(cairo_t* cr, const std::vector<gc::Point>& polygon, const gc::Rgba& colour)
{
    // An empty polygon returns before the source colour is touched.
    if (polygon.empty()) return;
    set_colour(cr, colour);
    cairo_move_to(cr, polygon.front().x, polygon.front().y);
    for (const auto& p : polygon | std::views::drop(1))
        cairo_line_to(cr, p.x, p.y);
    cairo_close_path(cr);
    cairo_fill(cr);
}

} // namespace

void stroke_polyline(cairo_t* cr, std::span<const gc::Point> points, const gc::Rgba& colour, double width)
{
    // With one point the path is a bare move_to, and the stroke draws nothing visible.
    if (points.empty()) return;
    set_colour(cr, colour);
    cairo_set_line_width(cr, width);
    cairo_move_to(cr, points.front().x, points.front().y);
    for (const auto& p : points.subspan(1))
        cairo_line_to(cr, p.x, p.y);
    cairo_stroke(cr);
}

void paint_chart(
    cairo_t* cr, int width, int height, const gc::ChartModel& model, bool compact, const gc::Palette& palette)
{
    const double pad = compact ? PAD_COMPACT : PAD;
    const double line_width = compact ? LINE_WIDTH_COMPACT : LINE_WIDTH;
    const double w = width;
    const double h = height;

    gc::Series values = finite_only(model.values);
    std::optional<gc::Series> comparison;
    if (model.comparison) comparison = finite_only(*model.comparison);
    std::optional<double> typical;
    if (model.typical && std::isfinite(*model.typical)) typical = model.typical;

    // A typical value outside the series widens the scale so its line stays
    // inside the area.
    Domain domain;
    domain.add(values);
    if (comparison) domain.add(*comparison);
    if (typical) domain.add(*typical);
    // Nothing finite anywhere: return before cairo_save, so there is nothing to restore.
    if (domain.empty()) return;

    const std::size_t n = values.size();
    // The values can be empty while the comparison or typical value is not, so n can be 0 here;
    // the guard keeps n - 1 from wrapping round to the largest size_t.
    const gc::LinearScale x_scale {0.0, n == 0 ? 0.0 : static_cast<double>(n - 1), pad, w - pad};
    // The range is given as h - pad first and pad second, so larger values land nearer the top of
    // the area.
    const gc::LinearScale y_scale {domain.min, domain.max, h - pad, pad};
    // The bottom padding line is both the floor of every filled area and the foot of each tick.
    const double baseline = h - pad;

    cairo_save(cr);
    // Fill and stroke alternate run by run, so a later run's fill never
    // covers an earlier run's line.
    for (const auto& run : gc::segment_points(values, x_scale, y_scale)) {
        fill_polygon(cr, gc::area_polygon(run, baseline), palette.area);
        stroke_polyline(cr, run, palette.line, line_width);
    }
    if (comparison) {
        for (const auto& run : gc::segment_points(*comparison, x_scale, y_scale)) {
            stroke_polyline(cr, run, palette.secondary, line_width);
        }
    }
    if (typical) {
        const double y = y_scale.map(*typical);
        // The dash is set only for the typical line and cleared straight after, so the ticks that
        // follow are solid.
        cairo_set_dash(cr, TYPICAL_DASH, 2, 0.0);
        const gc::Point line[] = {{pad, y}, {w - pad, y}};
        stroke_polyline(cr, line, palette.secondary, THIN_WIDTH);
        cairo_set_dash(cr, nullptr, 0, 0.0);
    }
    if (!compact) {
        // Ticks are left out in the compact form; tick_indices picks at most MAX_TICKS sample
        // indices out of n.
        for (std::size_t i : gc::tick_indices(n, MAX_TICKS)) {
            const double x = x_scale.map(static_cast<double>(i));
            const gc::Point tick[] = {{x, baseline}, {x, baseline - TICK_LENGTH}};
            stroke_polyline(cr, tick, palette.secondary, THIN_WIDTH);
        }
    }
    cairo_restore(cr);
}

} // namespace quendry::window::charts
