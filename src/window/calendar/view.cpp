/*
 * Builds the Calendar page's two canvases once, then redraws their changing parts from an input
 * snapshot on each render. build_page puts the Agenda and Rhythm canvases into a destination page
 * with a refresh action that starts disabled, then renders each canvas once in its not-loaded
 * look. render_agenda picks a view from the fetch status, the window and whether any calendar is
 * visible, then switches the stack and refills the days, the calendar switches, the caption and
 * the prompts. render_rhythm picks a placeholder, chart or empty look and fills the chart and the
 * statistics list. Both renders clear the boxes and lists they fill before adding to them, so
 * repeated renders never pile up widgets.
 */
#include "window/calendar/view.hpp"

#include "page/calendar/agenda.hpp"
#include "page/calendar/prompts.hpp"
#include "page/calendar/rhythm.hpp"
#include "page/sources/catalog.hpp"
#include "window/canvas.hpp"
#include "window/content.hpp"
#include "window/ui_glue/kit.hpp"
#include "window/ui_glue/rows.hpp"
#include "window/ui_glue/widgets.hpp"

#include <array>

namespace quendry::window::calendar {

namespace {

using namespace page::calendar;

// Removes children one at a time by re-reading the first child until none is left; an empty box
// ends the loop at once.
void clear_box(GtkBox* box)
{
    while (auto* child = gtk_widget_get_first_child(GTK_WIDGET(box)))
        gtk_box_remove(box, child);
}

// With a notice, the title is set and the banner revealed. With none, the banner is only hidden,
// so the previous title stays on it unseen.
void set_banner(AdwBanner* banner, const std::optional<std::string>& notice)
{
    if (notice) adw_banner_set_title(banner, notice->c_str());
    adw_banner_set_revealed(banner, notice.has_value());
}

std::string provider_text(std::string_view key)
{
    return page::sources::provider_label(key);
}

// Markup is turned off so titles containing angle brackets or ampersands show as written. The time
// sits in a dim prefix six characters wide so that times line up down a day's list.
GtkWidget* agenda_row(const AgendaRow& row)
{
    auto* widget = ADW_ACTION_ROW(adw_action_row_new());
    adw_preferences_row_set_use_markup(ADW_PREFERENCES_ROW(widget), FALSE);
    adw_preferences_row_set_title(ADW_PREFERENCES_ROW(widget), row.title_text.c_str());
    adw_action_row_set_subtitle(widget, row.calendar_label.c_str());
    auto* time = ui_glue::styled_label(row.time_text, {.wrap = false, .classes = {"dim-label"}});
    gtk_label_set_width_chars(time, 6);
    adw_action_row_add_prefix(widget, GTK_WIDGET(time));
    return GTK_WIDGET(widget);
}

// Wraps one line of text in a boxed list, so notices look like the event lists around them.
GtkWidget* single_row_list(std::string_view title)
{
    auto* list = ui_glue::boxed_list();
    gtk_list_box_append(list, GTK_WIDGET(ui_glue::title_row(title)));
    return GTK_WIDGET(list);
}

// Draws three blank blocks before the first load, each with a heading 20 characters wide and two
// empty rows, so the agenda keeps its shape while it waits.
void add_placeholders(GtkBox* box)
{
    for (int i = 0; i < 3; ++i) {
        auto* block = ui_glue::vertical_box(8);
        auto* heading = ui_glue::styled_label(" ", {.wrap = false, .classes = {"heading", "dim-label"}});
        gtk_label_set_width_chars(heading, 20);
        gtk_box_append(block, GTK_WIDGET(heading));
        auto* list = ui_glue::boxed_list();
        for (int r = 0; r < 2; ++r)
            gtk_list_box_append(list, GTK_WIDGET(ui_glue::title_row("")));
        gtk_box_append(block, GTK_WIDGET(list));
        gtk_box_append(box, GTK_WIDGET(block));
    }
}

// Merges the computer's own items into the fetched window without the hidden calendars, then caps
// the row count. Both notices can appear, the server's truncation first and the cap's cut notice
// second. A day with no rows still gets its heading, followed by a one-row "nothing on" list.
void add_days(GtkBox* box, const Window& window, const HiddenSet& hidden, const std::vector<LocalAgendaItem>& local)
{
    auto capped = cap_rows(merge_local_rows(window, hidden, local));
    if (window.truncated) gtk_box_append(box, single_row_list(TRUNCATED_NOTICE));
    if (capped.cut) gtk_box_append(box, single_row_list(cut_notice()));
    for (const auto& day : capped.days) {
        gtk_box_append(box, GTK_WIDGET(ui_glue::heading_label(day_heading(day.date))));
        if (day.rows.empty()) {
            gtk_box_append(box, single_row_list(NOTHING_ON));
            continue;
        }
        auto* list = ui_glue::boxed_list();
        for (const auto& row : day.rows)
            gtk_list_box_append(list, agenda_row(row));
        gtk_box_append(box, GTK_WIDGET(list));
    }
}

// Adds one switch per calendar in the window. A switch is on unless its key is in the hidden set,
// and its subtitle is built from the provider's label and whether the calendar has events.
void add_calendar_switches(const AgendaCanvas& canvas, const Window& window, const HiddenSet& hidden)
{
    for (const auto& source : window.calendars) {
        auto* row = ui_glue::switch_row(
            source.label, label_or_nothing(provider_text(source.provider), calendar_has_events(window, source.key)));
        adw_switch_row_set_active(row, !hidden.contains(source.key));
        // Connected only once the switch shows the state, so rendering never
        // toggles anything.
        std::weak_ptr<ToggleHidden> toggle = canvas.toggle;
        core::gobj::connect<void(GObject*, GParamSpec*)>(
            row, "notify::active", [toggle, key = source.key](GObject*, GParamSpec*) {
                // The lambda holds only a weak pointer, so a switch never keeps the toggle alive.
                // An empty function, which is the canvas's default until the controller sets one,
                // is skipped, so a flip before then does nothing.
                if (auto fn = toggle.lock(); fn && *fn) (*fn)(key);
            });
        gtk_list_box_append(canvas.calendars_list.get(), GTK_WIDGET(row));
    }
}

// The root holds a banner above a stack. The stack's "field" page holds the agenda and side
// columns plus the prompts, and its "no_calendars" page points to Sources. The canvas keeps
// references only to the widgets that the renders change later.
AgendaCanvas build_agenda_canvas(GtkWidget* local_block)
{
    AgendaCanvas canvas;
    auto* root = ui_glue::vertical_box(0);
    canvas.root = Ref<GtkBox>::retain(root);
    auto* banner = ADW_BANNER(adw_banner_new(""));
    canvas.banner = Ref<AdwBanner>::retain(banner);
    gtk_box_append(root, GTK_WIDGET(banner));

    auto* agenda_box = ui_glue::vertical_box(16);
    canvas.agenda_box = Ref<GtkBox>::retain(agenda_box);
    auto* scroller = gtk_scrolled_window_new();
    gtk_widget_set_name(scroller, "calendar-agenda-scroller");
    // Horizontal scrolling is off so rows fit the column width; the vertical bar appears only when
    // the days overflow.
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_widget_set_vexpand(scroller, TRUE);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller), GTK_WIDGET(agenda_box));

    auto* side = ui_glue::vertical_box(12);
    gtk_box_append(side, GTK_WIDGET(ui_glue::heading_label("Synced to Quendry")));
    auto* calendars = ui_glue::boxed_list();
    canvas.calendars_list = Ref<GtkListBox>::retain(calendars);
    gtk_box_append(side, GTK_WIDGET(calendars));
    gtk_box_append(side, GTK_WIDGET(ui_glue::heading_label("This window")));
    auto* caption = ui_glue::caption_label();
    canvas.caption = Ref<GtkLabel>::retain(caption);
    gtk_box_append(side, GTK_WIDGET(caption));
    // With no local block, the side column ends after the caption.
    if (local_block) gtk_box_append(side, local_block);
    // Linked and local calendars together can be taller than the window;
    // beside the agenda the side column scrolls on its own rather than
    // stretch the page.
    auto* side_scroller = gtk_scrolled_window_new();
    gtk_widget_set_name(side_scroller, "calendar-side-scroller");
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(side_scroller), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(side_scroller), GTK_WIDGET(side));

    auto* layout = content::two_column_layout(
        scroller, side_scroller, {GTK_SCROLLED_WINDOW(scroller), GTK_SCROLLED_WINDOW(side_scroller)});
    gtk_widget_set_name(layout, "calendar-agenda-field");
    gtk_widget_set_hexpand(layout, TRUE);
    gtk_widget_set_vexpand(layout, TRUE);

    auto* content_box = ui_glue::vertical_box(0);
    ui_glue::set_margins(GTK_WIDGET(content_box), 16);
    gtk_widget_set_vexpand(GTK_WIDGET(content_box), TRUE);
    gtk_box_append(content_box, layout);
    canvas.prompts = prompts::build_section();
    gtk_box_append(content_box, GTK_WIDGET(canvas.prompts.section));

    auto* stack = GTK_STACK(gtk_stack_new());
    canvas.stack = Ref<GtkStack>::retain(stack);
    gtk_stack_add_named(stack, GTK_WIDGET(content_box), "field");
    gtk_stack_add_named(stack,
        ui_glue::status_page({.name = "calendar-no-calendars",
            .icon = "x-office-calendar-symbolic",
            .title = "No calendars linked yet.",
            .description = "Quendry reads a calendar once you link it.",
            .child = ui_glue::pill_button("Open Sources", "suggested-action", "win.nav-sources")}),
        "no_calendars");
    gtk_stack_set_visible_child_name(stack, "field");
    gtk_widget_set_vexpand(GTK_WIDGET(stack), TRUE);
    gtk_box_append(root, GTK_WIDGET(stack));
    return canvas;
}

// The chart, its caption and the statistics list sit in one column inside a clamp. The stack
// switches to its "empty" status page when there is nothing to chart.
RhythmCanvas build_rhythm_canvas()
{
    RhythmCanvas canvas;
    auto* root = ui_glue::vertical_box(0);
    canvas.root = Ref<GtkBox>::retain(root);
    auto* banner = ADW_BANNER(adw_banner_new(""));
    canvas.banner = Ref<AdwBanner>::retain(banner);
    gtk_box_append(root, GTK_WIDGET(banner));

    auto* column = ui_glue::vertical_box(16);
    gtk_box_append(
        column, GTK_WIDGET(ui_glue::styled_label("Events a day, across the seven weeks this page holds.", {})));
    canvas.chart = charts::new_chart_area(false);
    gtk_box_append(column, canvas.chart.widget.get());
    auto* chart_caption = ui_glue::caption_label();
    canvas.chart_caption = Ref<GtkLabel>::retain(chart_caption);
    gtk_box_append(column, GTK_WIDGET(chart_caption));
    gtk_box_append(column, GTK_WIDGET(ui_glue::heading_label("The shape of it")));
    auto* stats = ui_glue::boxed_list();
    canvas.stats_list = Ref<GtkListBox>::retain(stats);
    gtk_box_append(column, GTK_WIDGET(stats));

    auto* clamp = ADW_CLAMP(adw_clamp_new());
    adw_clamp_set_maximum_size(clamp, 840);
    // With the tightening threshold equal to the maximum, the column fills the width up to 840 px
    // and stops there, without easing toward the cap.
    adw_clamp_set_tightening_threshold(clamp, 840);
    adw_clamp_set_child(clamp, GTK_WIDGET(column));
    auto* scroller = gtk_scrolled_window_new();
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_widget_set_vexpand(scroller, TRUE);
    ui_glue::set_margins(scroller, 16);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller), GTK_WIDGET(clamp));

    auto* stack = GTK_STACK(gtk_stack_new());
    canvas.stack = Ref<GtkStack>::retain(stack);
    gtk_stack_add_named(stack, scroller, "field");
    gtk_stack_add_named(stack,
        ui_glue::status_page(
            {.name = "calendar-rhythm-empty", .icon = "x-office-calendar-symbolic", .title = "Nothing to shape yet."}),
        "empty");
    gtk_stack_set_visible_child_name(stack, "field");
    gtk_widget_set_vexpand(GTK_WIDGET(stack), TRUE);
    gtk_box_append(root, GTK_WIDGET(stack));
    return canvas;
}

} // namespace

// The canvas table has two distinct names, so it passes the page builder's check of at most five
// entries with no name repeated. The refresh action stays disabled here; this file never enables
// it.
CalendarPage build_page(GtkWidget* local_block)
{
    CalendarPage page;
    page.refresh = Ref<GSimpleAction>::adopt(g_simple_action_new("refresh-calendar", nullptr));
    g_simple_action_set_enabled(page.refresh.get(), FALSE);
    page.agenda = build_agenda_canvas(local_block);
    page.rhythm = build_rhythm_canvas();
    std::array entries {
        canvas::CanvasEntry {"agenda", "Agenda", GTK_WIDGET(page.agenda.root.get()), "x-office-calendar-symbolic"},
        canvas::CanvasEntry {"rhythm", "Rhythm", GTK_WIDGET(page.rhythm.root.get()), "view-list-bullet-symbolic"},
    };
    auto built = canvas::build_destination_page(
        "Calendar", entries, GTK_WIDGET(ui_glue::refresh_button("win.refresh-calendar")));
    adw_navigation_page_set_tag(built.page, "calendar-page");
    gtk_widget_set_name(GTK_WIDGET(built.page), "calendar-page");
    page.page = Ref<AdwNavigationPage>::sink(built.page);
    page.canvases = Ref<AdwViewStack>::retain(built.stack);
    // A default input (status NotLoaded, no window) gives both canvases their first look before
    // any fetch arrives.
    render_agenda(page.agenda, {});
    render_rhythm(page.rhythm, FetchStatus::NotLoaded, std::nullopt);
    return page;
}

void render_agenda(const AgendaCanvas& canvas, const AgendaInput& input)
{
    const auto& window = input.window;
    auto view = agenda_view(input.status, window, input.any_visible);
    // Only the NoCalendars view shows the status page; every other view draws into the field, even
    // when that field is empty.
    gtk_stack_set_visible_child_name(canvas.stack.get(), view == AgendaView::NoCalendars ? "no_calendars" : "field");
    set_banner(canvas.banner.get(), refresh_notice(input.status == FetchStatus::Failed, window.has_value()));

    auto* box = canvas.agenda_box.get();
    clear_box(box);
    switch (view) {
    case AgendaView::Placeholder:
        add_placeholders(box);
        break;
    case AgendaView::NoCalendars:
        break;
    case AgendaView::AllHidden:
        gtk_box_append(box, single_row_list("Nothing is shown. Tick a calendar to bring it back."));
        break;
    case AgendaView::Quiet:
        gtk_box_append(box, single_row_list("A quiet seven weeks."));
        break;
    // Events and Failed share a branch, so a failed refresh that still holds a window keeps
    // drawing that window's days under the banner.
    case AgendaView::Events:
    case AgendaView::Failed:
        if (window) add_days(box, *window, input.hidden, input.local);
        break;
    }

    // The switches are rebuilt from scratch on each render, and each new switch has its state set
    // before its handler is connected.
    ui_glue::clear_list_box(canvas.calendars_list.get());
    if (window) add_calendar_switches(canvas, *window, input.hidden);

    // With no window the caption becomes empty, which wipes any earlier text. The last argument is
    // true when the requested time zone differs from the one that was resolved.
    std::string caption;
    if (window) {
        caption = agenda_caption(shown_event_count(*window, input.hidden), window->calendars.size(),
            window->timezone != window->resolved_timezone);
    }
    gtk_label_set_text(canvas.caption.get(), caption.c_str());

    std::vector<page::common::Prompt> asked;
    // With no window an empty list is passed, which clears the prompts shown before.
    if (window) asked = ask_prompts(view, *window, input.hidden, input.now);
    prompts::set_prompts(canvas.prompts, asked);
}

// NotLoaded always gives the placeholder, whatever the window holds. A window with at least one
// event gives the chart. Anything else, such as a failure with no window or a window with no
// events, gives the empty status page.
void render_rhythm(const RhythmCanvas& canvas, FetchStatus status, const std::optional<Window>& window)
{
    enum class Look { Placeholder, Chart, Empty };
    auto look = Look::Empty;
    if (status == FetchStatus::NotLoaded) {
        look = Look::Placeholder;
    } else if (window && !window->events.empty()) {
        look = Look::Chart;
    }
    gtk_stack_set_visible_child_name(canvas.stack.get(), look == Look::Empty ? "empty" : "field");
    set_banner(canvas.banner.get(), refresh_notice(status == FetchStatus::Failed, window.has_value()));
    ui_glue::clear_list_box(canvas.stats_list.get());
    // Looks other than the chart drop the chart model and its caption, so a chart from an earlier
    // render never lingers after its events are gone.
    if (look != Look::Chart) {
        charts::clear_model(canvas.chart);
        gtk_label_set_text(canvas.chart_caption.get(), "");
        if (look == Look::Placeholder) {
            // Five blank rows hold the place of the statistics list until data arrives.
            for (int i = 0; i < 5; ++i) {
                gtk_list_box_append(canvas.stats_list.get(), GTK_WIDGET(ui_glue::title_subtitle_row("", "")));
            }
        }
        return;
    }
    auto stats = rhythm_stats(*window);
    auto summary = rhythm_summary(stats);
    graphics::charts::ChartModel model;
    model.name = "Events";
    model.days = stats.days;
    // Each day's count becomes one double in the chart values, in the same order as the days.
    for (auto count : stats.counts)
        model.values.emplace_back(static_cast<double>(count));
    charts::set_model(canvas.chart, std::move(model), summary);
    gtk_label_set_text(canvas.chart_caption.get(), summary.description.c_str());
    for (const auto& row : rhythm_rows(stats)) {
        gtk_list_box_append(canvas.stats_list.get(), GTK_WIDGET(ui_glue::title_subtitle_row(row.title, row.subtitle)));
    }
}

} // namespace quendry::window::calendar
