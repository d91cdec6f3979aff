#pragma once

#include "graphics/charts/model.hpp"
#include "graphics/charts/palette.hpp"

#include <gtk/gtk.h>

#include <memory>
#include <optional>

namespace quendry::window::charts {

// The model a chart area shows; shared by the area's handle and its draw
// function, main thread only.
using ModelCell = std::optional<graphics::charts::ChartModel>;

// The colours the palette is made from: the area's own (the accent, through
// its style class) and its parent's (the own colour again without a parent).
struct ChartColours {
    graphics::charts::Rgba own;
    graphics::charts::Rgba parent;
};
ChartColours chart_palette(GtkWidget* area);

// Installs draw_chart as the area's draw function over the cell and the
// compact flag; the area releases its hold on the cell when it is destroyed.
void drawing_area_set_draw_func(GtkDrawingArea* area, std::shared_ptr<ModelCell> cell, bool compact);

// The draw function: nothing without a model, otherwise the model painted in
// the palette of the current style.
void draw_chart(GtkDrawingArea* area, cairo_t* cr, int width, int height, gpointer data);

} // namespace quendry::window::charts
