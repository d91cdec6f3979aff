#pragma once

#include "core/gobj.hpp"
#include "graphics/charts/model.hpp"
#include "window/charts/draw.hpp"

#include <gtk/gtk.h>

#include <memory>

namespace quendry::window::charts {

// A chart area: the drawing area and the cell with the model it shows.
// Copies share the same model.
struct ChartArea {
    core::gobj::Ref<GtkWidget> widget;
    std::shared_ptr<ModelCell> cell;
};

// A chart area without a model (it paints nothing): the small inline form
// (168 x 24, vertically centred) or the full form (280 x 120, expanding
// horizontally). It draws in the accent colour and is an image to
// assistive technology.
ChartArea new_chart_area(bool compact);

// Replaces the model and the accessible label and description together, and
// redraws.
void set_model(const ChartArea& area, graphics::charts::ChartModel model, const graphics::charts::ChartTexts& texts);

// set_model with the texts made from the model: its latest present value and
// its typical value, written with the model's unit.
void show_model(const ChartArea& area, graphics::charts::ChartModel model);

// Drops the model and redraws; the accessible texts keep their last values.
void clear_model(const ChartArea& area);

} // namespace quendry::window::charts
