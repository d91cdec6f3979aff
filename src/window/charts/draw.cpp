/*
 * Connects a drawing area to a shared chart model cell. The draw callback reads the area's colour,
 * its parent's colour and the high-contrast setting, builds a palette from them, and paints the
 * cell's current model at the area's size.
 */
#include "window/charts/draw.hpp"

#include "window/charts/paint.hpp"

#include <adwaita.h>

namespace quendry::window::charts {

namespace {

// Owned by the drawing area and deleted through destroy_draw_data when the area releases its draw
// function.
struct DrawData {
    std::shared_ptr<ModelCell> cell;
    bool compact = false;
};

graphics::charts::Rgba to_rgba(const GdkRGBA& c)
{
    return {c.red, c.green, c.blue, c.alpha};
}

void destroy_draw_data(gpointer data)
{
    delete static_cast<DrawData*>(data);
}

} // namespace

ChartColours chart_palette(GtkWidget* area)
{
    GdkRGBA own {};
    gtk_widget_get_color(area, &own);
    GdkRGBA parent = own;
    // Without a parent, the area's own colour stands in for the parent colour.
    if (GtkWidget* p = gtk_widget_get_parent(area)) gtk_widget_get_color(p, &parent);
    return {to_rgba(own), to_rgba(parent)};
}

void drawing_area_set_draw_func(GtkDrawingArea* area, std::shared_ptr<ModelCell> cell, bool compact)
{
    gtk_drawing_area_set_draw_func(area, &draw_chart, new DrawData {std::move(cell), compact}, &destroy_draw_data);
}

void draw_chart(GtkDrawingArea* area, cairo_t* cr, int width, int height, gpointer data)
{
    const auto* state = static_cast<const DrawData*>(data);
    // Nothing is painted when there is no data, no cell, or a cell holding no model.
    if (!state || !state->cell || !*state->cell) return;
    auto colours = chart_palette(GTK_WIDGET(area));
    bool high_contrast = adw_style_manager_get_high_contrast(adw_style_manager_get_default());
    auto palette = graphics::charts::palette_from(colours.own, colours.parent, high_contrast);
    paint_chart(cr, width, height, **state->cell, state->compact, palette);
}

} // namespace quendry::window::charts
