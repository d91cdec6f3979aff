/*
 * Builds chart drawing areas and changes the model they show. new_chart_area makes the widget and
 * an empty model cell, then hands both to drawing_area_set_draw_func, so the draw function reads
 * the same cell the returned ChartArea holds. set_model, show_model and clear_model only write
 * that cell and queue a redraw. The painting itself happens later, when GTK next draws the area.
 */
#include "window/charts/mod.hpp"

#include "graphics/charts/summary.hpp"

namespace quendry::window::charts {

namespace gc = graphics::charts;

namespace {

constexpr int COMPACT_WIDTH = 168;
constexpr int COMPACT_HEIGHT = 24;
constexpr int FULL_WIDTH = 280;
constexpr int FULL_HEIGHT = 120;

// The area's one style class: its colour becomes the accent colour, which
// the painter reads back.
GtkWidget* build_area(bool compact)
{
    // The "css-classes" property takes a NULL-terminated string array, hence the trailing nullptr.
    const char* css_classes[] = {"accent", nullptr};
    // The accessible role can only be given at construction.
    GtkWidget* area = GTK_WIDGET(g_object_new(GTK_TYPE_DRAWING_AREA, "css-classes", css_classes, "accessible-role",
        GTK_ACCESSIBLE_ROLE_IMG, "content-width", compact ? COMPACT_WIDTH : FULL_WIDTH, "content-height",
        compact ? COMPACT_HEIGHT : FULL_HEIGHT, nullptr));
    if (compact) {
        gtk_widget_set_valign(area, GTK_ALIGN_CENTER);
    } else {
        gtk_widget_set_hexpand(area, TRUE);
    }
    return area;
}

} // namespace

ChartArea new_chart_area(bool compact)
{
    // The cell starts empty, so the area paints nothing until a model is set.
    ChartArea area {core::gobj::Ref<GtkWidget>::sink(build_area(compact)), std::make_shared<ModelCell>()};
    drawing_area_set_draw_func(GTK_DRAWING_AREA(area.widget.get()), area.cell, compact);
    return area;
}

void set_model(const ChartArea& area, gc::ChartModel model, const gc::ChartTexts& texts)
{
    gtk_accessible_update_property(GTK_ACCESSIBLE(area.widget.get()), GTK_ACCESSIBLE_PROPERTY_LABEL,
        texts.title.c_str(), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, texts.description.c_str(), -1);
    *area.cell = std::move(model);
    // The draw function runs only when GTK redraws, so without this the new model would stay
    // unseen until some other redraw.
    gtk_widget_queue_draw(area.widget.get());
}

void show_model(const ChartArea& area, gc::ChartModel model)
{
    // The texts are built before the model is moved into set_model on the next line; reversing the
    // order would read a moved-from model.
    auto texts = gc::summary_texts(model.name, model.unit, model.days, gc::latest_value(model.values), model.typical);
    set_model(area, std::move(model), texts);
}

void clear_model(const ChartArea& area)
{
    // The accessible label and description are left as they were.
    area.cell->reset();
    gtk_widget_queue_draw(area.widget.get());
}

} // namespace quendry::window::charts
