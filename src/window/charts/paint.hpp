#pragma once

#include "graphics/charts/model.hpp"
#include "graphics/charts/palette.hpp"
#include "graphics/charts/points.hpp"

#include <cairo.h>

#include <span>

namespace quendry::window::charts {

// Paints one frame of a chart: area fills and lines of the values, the
// comparison lines, the dashed typical line and, unless compact, the tick
// marks. Never fails on data; with no finite number it paints nothing.
void paint_chart(cairo_t* cr, int width, int height, const graphics::charts::ChartModel& model, bool compact,
    const graphics::charts::Palette& palette);

// A stroked polyline through the points in order; nothing for no point.
void stroke_polyline(
    cairo_t* cr, std::span<const graphics::charts::Point> points, const graphics::charts::Rgba& colour, double width);

} // namespace quendry::window::charts
