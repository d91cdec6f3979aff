// The Calendar page's widgets, built once per window: the Agenda canvas
// (days, the calendars with a switch each, the caption, the computer's own
// calendars block, the prompts) and the Rhythm canvas (a chart of events a
// day and five statistics). The renders rebuild what is dynamic from copies.
#pragma once

#include "core/gobj.hpp"
#include "core/rfc3339.hpp"
#include "page/calendar/local_agenda.hpp"
#include "page/calendar/state.hpp"
#include "window/charts/mod.hpp"
#include "window/prompts.hpp"

#include <adwaita.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quendry::window::calendar {

using core::gobj::Ref;

// Called with a calendar's key when the person flips its switch.
using ToggleHidden = std::function<void(const std::string&)>;

struct AgendaCanvas {
    Ref<GtkBox> root;
    Ref<AdwBanner> banner;
    Ref<GtkStack> stack;
    Ref<GtkBox> agenda_box;
    Ref<GtkListBox> calendars_list;
    Ref<GtkLabel> caption;
    prompts::PromptsSection prompts;
    // Set by the controller; the switches call it.
    std::shared_ptr<ToggleHidden> toggle = std::make_shared<ToggleHidden>();
};

struct RhythmCanvas {
    Ref<GtkBox> root;
    Ref<AdwBanner> banner;
    Ref<GtkStack> stack;
    charts::ChartArea chart;
    Ref<GtkLabel> chart_caption;
    Ref<GtkListBox> stats_list;
};

struct CalendarPage {
    Ref<AdwNavigationPage> page;
    Ref<AdwViewStack> canvases;
    Ref<GSimpleAction> refresh;
    AgendaCanvas agenda;
    RhythmCanvas rhythm;
};

CalendarPage build_page(GtkWidget* local_block);

struct AgendaInput {
    page::calendar::FetchStatus status = page::calendar::FetchStatus::NotLoaded;
    std::optional<page::calendar::Window> window;
    page::calendar::HiddenSet hidden;
    bool any_visible = true;
    std::vector<page::calendar::LocalAgendaItem> local;
    core::UtcInstant now {};
};

void render_agenda(const AgendaCanvas& canvas, const AgendaInput& input);
void render_rhythm(const RhythmCanvas& canvas, page::calendar::FetchStatus status,
    const std::optional<page::calendar::Window>& window);

} // namespace quendry::window::calendar
