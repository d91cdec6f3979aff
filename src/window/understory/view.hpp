// The widgets the twin's data is drawn into, and the one drawing that
// rebuilds every list and sets every label from the composed view. Drawing
// keeps no state of its own and may run any number of times.
#pragma once

#include "core/gobj.hpp"
#include "page/understory/twin_view.hpp"
#include "window/prompts.hpp"
#include "window/understory/header.hpp"

#include <adwaita.h>

namespace quendry::window::understory {

using core::gobj::Ref;

struct DaysSection {
    Ref<GtkListBox> list;
    Ref<GtkButton> retry;
};

struct TwinWidgets {
    Ref<AdwBanner> banner;
    AnimalHeader header;
    Ref<GtkLabel> story_text;
    Ref<GtkLabel> story_updated;
    Ref<GtkBox> memories_box;
    Ref<GtkListBox> earlier_list;
    DaysSection days;
    Ref<GtkListBox> readings_list;
    Ref<GtkLabel> place_title;
    Ref<GtkLabel> place_detail;
    prompts::PromptsSection prompts;
};

DaysSection build_days_section();
void render_days(const DaysSection& section, const page::understory::DaysView& view);
void render_twin(const TwinWidgets& widgets, const page::understory::TwinView& view);

} // namespace quendry::window::understory
