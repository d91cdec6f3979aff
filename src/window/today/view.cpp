/*
 * Builds the Today page's widget tree and fills it from a TodayState on each render. build_page
 * wraps build_view's content in a top stack that starts on the loading view, plus a header bar
 * whose refresh button targets win.refresh. render_page then picks the loading view or content,
 * the content stack child (error, loaded, get_connected or empty) and the banner, and refills
 * every section. The metric card rows are rebuilt from scratch on each render, and each row's menu
 * pushes RecordEditCommand values, tagged with the render's epoch, onto a queue shared with the
 * view. card_menu_open, focused_card and restore_card_focus inspect and restore card state around
 * those rebuilds.
 */
#include "window/today/view.hpp"

#include "page/today/texts.hpp"
#include "page/today/views.hpp"
#include "window/canvas.hpp"
#include "window/ui_glue/kit.hpp"
#include "window/ui_glue/rows.hpp"
#include "window/ui_glue/widgets.hpp"

#include <algorithm>

namespace quendry::window::today {

namespace {

using namespace page::today;
namespace gobj = core::gobj;

// Object-data key under which a menu button keeps a pointer to its popover. The clicked handler
// reads it, and unparent_popover steals it on destroy.
constexpr const char* POPOVER_KEY = "quendry-today-popover";

// Hides the label when the text is absent or empty. A hidden label keeps its old text, but it is
// not shown.
void set_label(GtkLabel* label, const std::optional<std::string>& text)
{
    bool shown = text && !text->empty();
    if (shown) gtk_label_set_text(label, text->c_str());
    gtk_widget_set_visible(GTK_WIDGET(label), shown);
}

// The parts string decides the children in order: 'c' makes a caption, 'b' a body label, and any
// other letter a boxed list. Each kind goes into its own vector, so renderers index by position
// within a kind. For example, {'c','b','l','c','c','b','l'} gives captions[0..2], bodies[0..1] and
// lists[0..1].
SectionBlock build_section(std::string_view heading, std::initializer_list<char> parts)
{
    SectionBlock block;
    auto* box = GTK_WIDGET(ui_glue::vertical_box(6));
    block.box = Ref<GtkBox>::retain(GTK_BOX(box));
    gtk_box_append(GTK_BOX(box), GTK_WIDGET(ui_glue::heading_label(heading)));
    for (char part : parts) {
        GtkWidget* child = nullptr;
        if (part == 'c') {
            auto* label = ui_glue::caption_label();
            block.captions.push_back(Ref<GtkLabel>::retain(label));
            child = GTK_WIDGET(label);
        } else if (part == 'b') {
            auto* label = ui_glue::styled_label({}, {});
            block.bodies.push_back(Ref<GtkLabel>::retain(label));
            child = GTK_WIDGET(label);
        } else {
            auto* list = ui_glue::boxed_list();
            block.lists.push_back(Ref<GtkListBox>::retain(list));
            child = GTK_WIDGET(list);
        }
        gtk_box_append(GTK_BOX(box), child);
    }
    return block;
}

// A separator is added only once the output is non-empty. So {"a","b"} with " · " gives "a · b",
// an empty first part adds no leading separator, and an empty vector gives "" (which set_label
// then hides).
std::string join(const std::vector<std::string>& parts, std::string_view separator)
{
    std::string out;
    for (const auto& part : parts) {
        if (!out.empty()) out += separator;
        out += part;
    }
    return out;
}

void append_row(GtkListBox* list, const std::string& title, const std::optional<std::string>& subtitle)
{
    // Any subtitle that is present, even an empty one, selects the two-line row.
    auto* row = subtitle ? ui_glue::title_subtitle_row(title, *subtitle) : ui_glue::title_row(title);
    gtk_list_box_append(list, GTK_WIDGET(row));
}

void render_brief(const SectionBlock& block, const BriefView& view)
{
    // A missing title hides the whole section and returns before any label is touched, so the
    // hidden labels keep the previous render's text.
    gtk_widget_set_visible(GTK_WIDGET(block.box.get()), view.title.has_value());
    if (!view.title) return;
    set_label(block.captions[0].get(), view.note);
    std::vector<std::string> lines;
    if (view.verdict) lines.push_back(*view.verdict);
    for (const auto& s : view.sentences)
        lines.push_back(s);
    if (view.fallback) lines.push_back(*view.fallback);
    // Verdict, then each sentence, then fallback, one per line in the single body label.
    set_label(block.bodies[0].get(), join(lines, "\n"));
}

void render_intention(const SectionBlock& block, const IntentionView& view)
{
    gtk_widget_set_visible(GTK_WIDGET(block.box.get()), view.title.has_value());
    // The list is cleared before the early return, so a hidden section holds no stale rows.
    ui_glue::clear_list_box(block.lists[0].get());
    if (!view.title) return;
    set_label(block.captions[0].get(), view.note);
    if (view.line) append_row(block.lists[0].get(), *view.line, std::nullopt);
    // The list box is hidden when there is no line, rather than shown empty.
    gtk_widget_set_visible(GTK_WIDGET(block.lists[0].get()), view.line.has_value());
}

void render_day_ahead(const SectionBlock& block, const DayAheadView& view)
{
    gtk_widget_set_visible(GTK_WIDGET(block.box.get()), view.title.has_value());
    // Both lists are cleared up front for the same reason as in render_intention. Here lists[0]
    // holds readings and lists[1] holds events plus all-day items.
    ui_glue::clear_list_box(block.lists[0].get());
    ui_glue::clear_list_box(block.lists[1].get());
    if (!view.title) return;
    set_label(block.captions[0].get(), view.weather_note);
    std::vector<std::string> first;
    if (view.headline) first.push_back(*view.headline);
    if (view.light) first.push_back(*view.light);
    // Headline and light share one body line. If only one is present, it appears without a
    // separator.
    set_label(block.bodies[0].get(), join(first, " · "));
    for (const auto& reading : view.readings)
        append_row(block.lists[0].get(), reading.label, reading.value);
    gtk_widget_set_visible(GTK_WIDGET(block.lists[0].get()), !view.readings.empty());
    set_label(block.captions[1].get(), view.hedge);
    set_label(block.captions[2].get(), view.agenda_note);
    set_label(block.bodies[1].get(), view.summary);
    for (const auto& event : view.events) {
        // An event with an end time shows "start – end" as its subtitle; otherwise only the start.
        auto when = event.ends_at ? event.starts_at + " – " + *event.ends_at : event.starts_at;
        append_row(block.lists[1].get(), event.title, when);
    }
    for (const auto& title : view.all_day)
        append_row(block.lists[1].get(), title, std::string("All day"));
    // The agenda list is shown if either timed events or all-day items exist.
    gtk_widget_set_visible(GTK_WIDGET(block.lists[1].get()), !view.events.empty() || !view.all_day.empty());
}

std::size_t present_count(const RhythmEntry& entry)
{
    // Counts only the values that hold a reading; empty slots in the series are skipped.
    return static_cast<std::size_t>(std::ranges::count_if(entry.values, [](const auto& v) { return v.has_value(); }));
}

AdwActionRow* card_row(const RhythmEntry& entry, const TileMenu& menu, std::uint64_t epoch, const CommandQueue& queue)
{
    auto* row = ui_glue::title_row(entry.label);
    // With no latest reading the row gets only the "No reading" subtitle, with no value, unit or
    // chart. The arrange menu is still attached below.
    if (!entry.latest) {
        adw_action_row_set_subtitle(row, "No reading");
    } else {
        adw_action_row_set_subtitle(row, tile_subtitle(entry).c_str());
        // The chart is added only when at least two readings are present in the series.
        if (present_count(entry) > 1) {
            auto chart = charts::new_chart_area(true);
            charts::show_model(chart,
                graphics::charts::ChartModel {entry.typical, entry.label, entry.unit, entry.days, entry.values, {}});
            adw_action_row_add_suffix(row, chart.widget.get());
        }
        auto* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
        gtk_widget_set_valign(box, GTK_ALIGN_CENTER);
        auto* value = ui_glue::styled_label({}, {.wrap = false, .classes = {"numeric"}});
        gtk_label_set_xalign(value, 1.0f);
        // A missing value text becomes an empty label, so the value box keeps its place in the
        // row.
        gtk_label_set_text(value, tile_value_text(entry).value_or("").c_str());
        gtk_box_append(GTK_BOX(box), GTK_WIDGET(value));
        if (auto unit = tile_unit_label(entry)) {
            auto* unit_label = ui_glue::styled_label({}, {.wrap = false, .classes = {"dim-label", "caption"}});
            gtk_label_set_text(unit_label, unit->c_str());
            gtk_box_append(GTK_BOX(box), GTK_WIDGET(unit_label));
        }
        adw_action_row_add_suffix(row, box);
    }
    build_record_menu(row, menu, epoch, queue);
    return row;
}

void queue_command(const CommandQueue& queue, EditKind kind, std::string key, std::uint64_t epoch)
{
    // The epoch is the one passed to the render that built this menu, so each queued command
    // carries the render it came from.
    queue->push_back(RecordEditCommand {kind, std::move(key), epoch});
}

// The action is registered even when disabled, so its menu item appears greyed rather than
// missing. The handler captures key, epoch and the queue's shared pointer by value, so it does not
// depend on the caller's strings.
void add_edit_action(GSimpleActionGroup* group, const char* name, bool enabled, EditKind kind, const std::string& key,
    std::uint64_t epoch, const CommandQueue& queue)
{
    auto action = Ref<GSimpleAction>::adopt(g_simple_action_new(name, nullptr));
    g_simple_action_set_enabled(action.get(), enabled);
    gobj::connect<void(GSimpleAction*, GVariant*)>(action.get(), "activate",
        [kind, key, epoch, queue](GSimpleAction*, GVariant*) { queue_command(queue, kind, key, epoch); });
    // The action map takes its own reference; the adopted Ref drops this function's reference when
    // it goes out of scope.
    g_action_map_add_action(G_ACTION_MAP(group), G_ACTION(action.get()));
}

// The button holds the popover's only reference: unparenting frees it, so
// the pointer leaves the button's data at the same moment.
void unparent_popover(GtkWidget* button)
{
    // Stealing clears the key without running a destroy notify, so the clicked handler can no
    // longer reach a popover that is about to go.
    auto* popover = static_cast<GtkWidget*>(g_object_steal_data(G_OBJECT(button), POPOVER_KEY));
    // A popover with no parent has already been detached and is left alone.
    if (popover && gtk_widget_get_parent(popover)) gtk_widget_unparent(popover);
}

} // namespace

// Creates every widget of the Today content once. render_page later only changes text, visibility
// and list rows. Widgets placed in containers are also kept in TodayView so render_page can reach
// them directly.
std::shared_ptr<TodayView> build_view(sidebar::AttentionBadge badge)
{
    auto view = std::make_shared<TodayView>();
    view->badge = std::move(badge);

    // Vertically centred spinner and label. build_page shows this until render_page has data to
    // show.
    auto* loading = GTK_WIDGET(ui_glue::vertical_box(12));
    gtk_widget_set_name(loading, "today-loading");
    gtk_widget_set_valign(loading, GTK_ALIGN_CENTER);
    gtk_widget_set_vexpand(loading, TRUE);
    auto* spinner = gtk_spinner_new();
    gtk_widget_set_size_request(spinner, 32, 32);
    gtk_spinner_start(GTK_SPINNER(spinner));
    gtk_box_append(GTK_BOX(loading), spinner);
    gtk_box_append(GTK_BOX(loading), gtk_label_new("Loading Today…"));
    view->loading_view = Ref<GtkWidget>::sink(loading);

    // The banner starts hidden. render_page sets its title and reveals it when a refresh or source
    // check failed.
    view->banner = Ref<AdwBanner>::sink(ADW_BANNER(adw_banner_new("")));
    gtk_widget_set_name(GTK_WIDGET(view->banner.get()), "today-banner");
    adw_banner_set_revealed(view->banner.get(), FALSE);

    auto* greeting = ui_glue::styled_label({}, {.classes = {"title-2"}});
    view->greeting_label = Ref<GtkLabel>::retain(greeting);

    auto* card = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    gtk_widget_set_name(card, "today-animal-card");
    // Picks a margin setter per index, so all four sides get 8 px.
    for (auto side : {0, 1, 2, 3}) {
        (side == 0          ? gtk_widget_set_margin_top
                : side == 1 ? gtk_widget_set_margin_bottom
                : side == 2 ? gtk_widget_set_margin_start
                            : gtk_widget_set_margin_end)(card, 8);
    }
    gtk_widget_add_css_class(card, "card");
    auto* artwork = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_widget_set_name(artwork, "today-artwork");
    gtk_widget_set_size_request(artwork, 160, 160);
    view->artwork = Ref<GtkBox>::retain(GTK_BOX(artwork));
    view->artwork_view = artwork::new_artwork_view();
    gtk_widget_set_vexpand(view->artwork_view.picture.get(), TRUE);
    gtk_box_append(GTK_BOX(artwork), view->artwork_view.picture.get());
    gtk_box_append(GTK_BOX(card), artwork);
    auto* text = GTK_WIDGET(ui_glue::vertical_box(4));
    gtk_widget_set_valign(text, GTK_ALIGN_CENTER);
    gtk_widget_set_hexpand(text, TRUE);
    auto* name = ui_glue::styled_label({}, {.classes = {"title-3"}});
    auto* state = ui_glue::styled_label({}, {.classes = {"dim-label"}});
    auto* reasons = ui_glue::styled_label({}, {});
    for (auto* label : {name, state, reasons}) {
        // Forty characters is what the card asks for; given more room the
        // text fills the card's width instead of a narrow column.
        gtk_label_set_max_width_chars(label, 40);
        // Fill alignment lets the text use the card's full width, while the 40-character setting
        // above only sets the width the label requests.
        gtk_widget_set_halign(GTK_WIDGET(label), GTK_ALIGN_FILL);
        gtk_box_append(GTK_BOX(text), GTK_WIDGET(label));
    }
    gtk_box_append(GTK_BOX(card), text);
    view->animal_card = Ref<GtkWidget>::retain(card);
    view->animal_name_label = Ref<GtkLabel>::retain(name);
    view->animal_state_label = Ref<GtkLabel>::retain(state);
    view->animal_reasons_label = Ref<GtkLabel>::retain(reasons);

    auto* lede = GTK_WIDGET(ui_glue::vertical_box(8));
    auto* lede_label = ui_glue::styled_label({}, {});
    gtk_widget_set_name(GTK_WIDGET(lede_label), "today-lede");
    view->lede_label = Ref<GtkLabel>::retain(lede_label);
    view->lede_chart = charts::new_chart_area(false);
    gtk_box_append(GTK_BOX(lede), GTK_WIDGET(lede_label));
    gtk_box_append(GTK_BOX(lede), view->lede_chart.widget.get());

    auto* record = GTK_WIDGET(ui_glue::vertical_box(6));
    gtk_box_append(GTK_BOX(record), GTK_WIDGET(ui_glue::heading_label("Measured record")));
    auto* cards_caption = ui_glue::caption_label();
    view->cards_caption = Ref<GtkLabel>::retain(cards_caption);
    gtk_box_append(GTK_BOX(record), GTK_WIDGET(cards_caption));
    auto* cards_list = ui_glue::boxed_list();
    gtk_widget_set_name(GTK_WIDGET(cards_list), "today-cards");
    view->cards_list = Ref<GtkListBox>::retain(cards_list);
    gtk_box_append(GTK_BOX(record), GTK_WIDGET(cards_list));

    auto* attention = GTK_WIDGET(ui_glue::vertical_box(6));
    gtk_box_append(GTK_BOX(attention), GTK_WIDGET(ui_glue::heading_label("Sources needing attention")));
    auto* attention_list = ui_glue::boxed_list();
    gtk_box_append(GTK_BOX(attention), GTK_WIDGET(attention_list));
    view->attention_group = Ref<GtkWidget>::retain(attention);
    view->attention_list = Ref<GtkListBox>::retain(attention_list);

    // The letters fix which captions, bodies and lists exist. render_brief, render_intention and
    // render_day_ahead index into exactly these layouts.
    view->brief = build_section("The day so far", {'c', 'b'});
    view->intention = build_section("People note", {'c', 'l'});
    view->day_ahead = build_section("The day ahead", {'c', 'b', 'l', 'c', 'c', 'b', 'l'});

    auto* date = ui_glue::styled_label({}, {.wrap = false, .classes = {"dim-label"}});
    auto* updated = ui_glue::styled_label({}, {.wrap = false, .classes = {"dim-label", "caption"}});
    // Starts hidden, so an empty label takes no space before anything sets it.
    gtk_widget_set_visible(GTK_WIDGET(updated), FALSE);
    auto* attention_label = ui_glue::styled_label({}, {});
    // Shown only once set_label gives it non-empty attention text in render_page.
    gtk_widget_set_visible(GTK_WIDGET(attention_label), FALSE);
    view->date_label = Ref<GtkLabel>::retain(date);
    view->updated_label = Ref<GtkLabel>::retain(updated);
    view->attention_label = Ref<GtkLabel>::retain(attention_label);

    view->prompts = prompts::build_section();

    auto* content = GTK_WIDGET(ui_glue::vertical_box(16));
    for (auto side : {0, 1, 2, 3}) {
        (side == 0          ? gtk_widget_set_margin_top
                : side == 1 ? gtk_widget_set_margin_bottom
                : side == 2 ? gtk_widget_set_margin_start
                            : gtk_widget_set_margin_end)(content, 16);
    }
    // Append order is the top-to-bottom order of the loaded page.
    for (auto* child : {GTK_WIDGET(date), GTK_WIDGET(greeting), GTK_WIDGET(updated), GTK_WIDGET(attention_label), card,
             lede, GTK_WIDGET(view->brief.box.get()), record, GTK_WIDGET(view->intention.box.get()),
             GTK_WIDGET(view->day_ahead.box.get()), attention, GTK_WIDGET(view->prompts.section)}) {
        gtk_box_append(GTK_BOX(content), child);
    }

    // render_page switches between these four children by name, so the names here and there must
    // match.
    auto* stack = GTK_STACK(gtk_stack_new());
    gtk_widget_set_name(GTK_WIDGET(stack), "today-content-stack");
    gtk_stack_add_named(stack,
        ui_glue::status_page({.name = "today-empty",
            .icon = "weather-clear-symbolic",
            .title = "Nothing to show yet",
            .description = "Once your sources report something, Today will show it here."}),
        "empty");
    gtk_stack_add_named(stack,
        ui_glue::status_page({.name = "today-get-connected",
            .icon = "application-x-addon-symbolic",
            .title = "Nothing connected yet",
            .description = "Link a source in the phone app or on the web to see it here.",
            .child = ui_glue::pill_button("Go to Sources", "suggested-action", "win.nav-sources")}),
        "get_connected");
    gtk_stack_add_named(stack, content, "loaded");
    gtk_stack_add_named(stack,
        ui_glue::status_page({.name = "today-error",
            .icon = "dialog-error-symbolic",
            .title = "Couldn't load Today",
            .description = "Check your connection, then try again.",
            .child = ui_glue::pill_button("Try again", "suggested-action", "win.refresh")}),
        "error");
    view->content_stack = Ref<GtkStack>::retain(stack);

    auto* clamp = adw_clamp_new();
    // With the tightening threshold equal to the maximum, the content follows the available width
    // up to 840 px and no further.
    adw_clamp_set_maximum_size(ADW_CLAMP(clamp), 840);
    adw_clamp_set_tightening_threshold(ADW_CLAMP(clamp), 840);
    adw_clamp_set_child(ADW_CLAMP(clamp), GTK_WIDGET(stack));
    auto* scrolled = gtk_scrolled_window_new();
    // Only vertical scrolling; the clamp handles width.
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_widget_set_vexpand(scrolled, TRUE);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scrolled), clamp);
    auto* outer = GTK_WIDGET(ui_glue::vertical_box(0));
    gtk_box_append(GTK_BOX(outer), GTK_WIDGET(view->banner.get()));
    gtk_box_append(GTK_BOX(outer), scrolled);
    view->outer = Ref<GtkWidget>::sink(outer);

    // Both are shared pointers: menu action handlers hold the queue, and render_page refills the
    // card list in place.
    view->command_queue = std::make_shared<std::vector<RecordEditCommand>>();
    view->cards = std::make_shared<std::vector<Ref<AdwActionRow>>>();
    return view;
}

// Wraps the view in a loading/content stack under a header bar with the menu and refresh buttons.
// The refresh action starts disabled and is named "refresh".
TodayPage build_page(sidebar::AttentionBadge badge)
{
    TodayPage page;
    page.refresh = Ref<GSimpleAction>::adopt(g_simple_action_new("refresh", nullptr));
    g_simple_action_set_enabled(page.refresh.get(), FALSE);
    // The badge is copied into the page before build_view receives the moved original. Reversing
    // these two lines would leave page.badge moved-from.
    page.badge = badge;
    page.view = build_view(std::move(badge));

    auto* top = GTK_STACK(gtk_stack_new());
    gtk_widget_set_name(GTK_WIDGET(top), "today-top-stack");
    gtk_widget_set_vexpand(GTK_WIDGET(top), TRUE);
    gtk_stack_add_named(top, page.view->loading_view.get(), "loading");
    gtk_stack_add_named(top, page.view->outer.get(), "content");
    // The page opens on the spinner. render_page switches to "content" only once there is data.
    gtk_stack_set_visible_child_name(top, "loading");
    page.top_stack = Ref<GtkStack>::retain(top);

    auto* header = adw_header_bar_new();
    adw_header_bar_pack_end(ADW_HEADER_BAR(header), GTK_WIDGET(canvas::main_menu_button()));
    auto* refresh = gtk_button_new_from_icon_name("view-refresh-symbolic");
    gtk_widget_set_tooltip_text(refresh, "Refresh");
    // The button is tied to an action by name only; it stays insensitive until a win.refresh
    // action exists and is enabled.
    gtk_actionable_set_action_name(GTK_ACTIONABLE(refresh), "win.refresh");
    ui_glue::set_accessible_label(refresh, "Refresh");
    adw_header_bar_pack_end(ADW_HEADER_BAR(header), refresh);

    auto* toolbar = adw_toolbar_view_new();
    adw_toolbar_view_add_top_bar(ADW_TOOLBAR_VIEW(toolbar), header);
    adw_toolbar_view_set_content(ADW_TOOLBAR_VIEW(toolbar), GTK_WIDGET(top));
    auto* nav = adw_navigation_page_new_with_tag(toolbar, "Today", "today-page");
    gtk_widget_set_name(GTK_WIDGET(nav), "today-page");
    page.page = Ref<AdwNavigationPage>::sink(nav);
    return page;
}

void show_artwork(const TodayView& view, const std::optional<std::string>& animal)
{
    // No animal clears the artwork view, so the previous animal does not linger.
    if (animal) {
        artwork::show_animal(view.artwork_view, *animal);
    } else {
        artwork::clear_animal(view.artwork_view);
    }
}

// Gives a card row a "more" button whose popover menu drives the row's "record" action group. Each
// enabled item queues a RecordEditCommand with this menu's key and the given epoch. The group is
// inserted on the row, so "record.*" names in the menu resolve through the button and its popover,
// which sit inside the row.
void build_record_menu(AdwActionRow* row, const TileMenu& menu, std::uint64_t epoch, const CommandQueue& queue)
{
    auto* button = gtk_button_new_from_icon_name("view-more-symbolic");
    gtk_widget_set_valign(button, GTK_ALIGN_CENTER);
    gtk_widget_add_css_class(button, "flat");
    auto tooltip = "Arrange " + menu.label;
    gtk_widget_set_tooltip_text(button, tooltip.c_str());
    // Screen readers get the label with its position and count from arrange_label; the tooltip
    // shows only the label.
    ui_glue::set_accessible_label(button, arrange_label(menu.label, menu.position, menu.count));

    auto group = Ref<GSimpleActionGroup>::adopt(g_simple_action_group_new());
    add_edit_action(group.get(), "move-up", menu.can_move_up, EditKind::MoveUp, menu.key, epoch, queue);
    add_edit_action(group.get(), "move-down", menu.can_move_down, EditKind::MoveDown, menu.key, epoch, queue);
    add_edit_action(group.get(), "remove", menu.can_remove, EditKind::Remove, menu.key, epoch, queue);
    add_edit_action(group.get(), "reset", menu.can_reset, EditKind::Reset, menu.key, epoch, queue);
    // A permanently disabled action backs the placeholder item shown when nothing can be added.
    auto none = Ref<GSimpleAction>::adopt(g_simple_action_new("none", nullptr));
    g_simple_action_set_enabled(none.get(), FALSE);
    g_action_map_add_action(G_ACTION_MAP(group.get()), G_ACTION(none.get()));
    auto add = Ref<GSimpleAction>::adopt(g_simple_action_new("add", G_VARIANT_TYPE_STRING));
    // The add action takes the metric key as its string target. A missing parameter is ignored,
    // and any key that is_metric_key rejects is dropped without queuing.
    gobj::connect<void(GSimpleAction*, GVariant*)>(add.get(), "activate", [epoch, queue](GSimpleAction*, GVariant* p) {
        if (!p) return;
        std::string key = g_variant_get_string(p, nullptr);
        if (is_metric_key(key)) queue_command(queue, EditKind::Add, std::move(key), epoch);
    });
    g_action_map_add_action(G_ACTION_MAP(group.get()), G_ACTION(add.get()));
    gtk_widget_insert_action_group(GTK_WIDGET(row), "record", G_ACTION_GROUP(group.get()));

    auto model = Ref<GMenu>::adopt(g_menu_new());
    auto moves = Ref<GMenu>::adopt(g_menu_new());
    g_menu_append(moves.get(), "Move up", "record.move-up");
    g_menu_append(moves.get(), "Move down", "record.move-down");
    g_menu_append_section(model.get(), nullptr, G_MENU_MODEL(moves.get()));
    auto removes = Ref<GMenu>::adopt(g_menu_new());
    g_menu_append(removes.get(), "Remove", "record.remove");
    g_menu_append_section(model.get(), nullptr, G_MENU_MODEL(removes.get()));
    auto last = Ref<GMenu>::adopt(g_menu_new());
    auto adds = Ref<GMenu>::adopt(g_menu_new());
    // An empty addable list gives one greyed placeholder instead of an empty submenu.
    if (menu.addable.empty()) {
        g_menu_append(adds.get(), "Every reading is already shown", "record.none");
    } else {
        for (const auto& key : menu.addable) {
            auto item = Ref<GMenuItem>::adopt(g_menu_item_new(metric_label(key).c_str(), nullptr));
            g_menu_item_set_action_and_target_value(item.get(), "record.add", g_variant_new_string(key.c_str()));
            g_menu_append_item(adds.get(), item.get());
        }
    }
    g_menu_append_submenu(last.get(), "Add a reading", G_MENU_MODEL(adds.get()));
    g_menu_append(last.get(), "Reset to default", "record.reset");
    g_menu_append_section(model.get(), nullptr, G_MENU_MODEL(last.get()));

    // The popover is parented to the button and its pointer is stored on the button. The clicked
    // handler finds it through that pointer, and unparent_popover releases it on destroy.
    auto* popover = gtk_popover_menu_new_from_model(G_MENU_MODEL(model.get()));
    gtk_widget_set_parent(popover, button);
    g_object_set_data(G_OBJECT(button), POPOVER_KEY, popover);
    gobj::connect<void(GtkButton*)>(button, "clicked", [](GtkButton* b) {
        auto* p = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(b), POPOVER_KEY));
        if (p) gtk_popover_popup(GTK_POPOVER(p));
    });
    // Only on destroy: a row taken off the list and shown again keeps its menu.
    gobj::connect<void(GtkWidget*)>(button, "destroy", [](GtkWidget* b) { unparent_popover(b); });
    adw_action_row_add_suffix(row, button);
}

// Walks each card row's whole widget tree depth-first with an explicit stack. It returns true at
// the first visible popover, so the cost grows with the number of widgets across all cards.
bool card_menu_open(const TodayView& view)
{
    for (const auto& row : *view.cards) {
        // The popovers hang off the menu buttons deep in the row.
        std::vector<GtkWidget*> todo {GTK_WIDGET(row.get())};
        while (!todo.empty()) {
            auto* widget = todo.back();
            todo.pop_back();
            if (GTK_IS_POPOVER(widget) && gtk_widget_get_visible(widget)) return true;
            for (auto* c = gtk_widget_get_first_child(widget); c; c = gtk_widget_get_next_sibling(c))
                todo.push_back(c);
        }
    }
    return false;
}

// Returns the index in view.cards of the row that holds the focus or contains the focused widget.
// It returns nothing when the list is not in a window or nothing has focus.
std::optional<std::size_t> focused_card(const TodayView& view)
{
    auto* root = gtk_widget_get_root(GTK_WIDGET(view.cards_list.get()));
    if (!root) return std::nullopt;
    auto* focus = gtk_root_get_focus(root);
    if (!focus) return std::nullopt;
    for (std::size_t i = 0; i < view.cards->size(); ++i) {
        auto* row = GTK_WIDGET((*view.cards)[i].get());
        if (focus == row || gtk_widget_is_ancestor(focus, row)) return i;
    }
    return std::nullopt;
}

// The index is clamped to the last card. For example, index 5 with 3 cards focuses card 2, while
// no index or no cards does nothing.
void restore_card_focus(const TodayView& view, std::optional<std::size_t> index)
{
    if (!index || view.cards->empty()) return;
    auto i = std::min(*index, view.cards->size() - 1);
    gtk_widget_grab_focus(GTK_WIDGET((*view.cards)[i].get()));
}

// Applies one state to the view. If there is no data or nothing has loaded, only the badge is set
// and the loading view shown. Otherwise it chooses the content stack child and banner, refills the
// sections, rebuilds the cards in the order given, and finally shows the content.
void render_page(
    const TodayState& state, const TodayView& view, GtkStack* top_stack, const Layout& order, std::uint64_t epoch)
{
    bool content = state.data() && state.status() != FetchStatus::NotLoaded;
    // The badge counts source rows only when the state reports data; otherwise it is set to 0.
    auto badge_count = state.data() && state.has_data() ? state.data()->source_rows.size() : 0;
    sidebar::set_attention_badge(view.badge, static_cast<std::uint32_t>(badge_count));
    if (!content) {
        gtk_stack_set_visible_child_name(top_stack, "loading");
        return;
    }
    const auto& data = *state.data();

    std::string child;
    // The checks run in order. A failure with no data always gives "error", even if older entries
    // exist. Otherwise any latest reading, an animal or any source row gives "loaded". So failed
    // data with nothing in it and no connections gives "get_connected", with the failure banner on
    // top.
    bool any_latest
        = std::ranges::any_of(data.metric_entries, [](const RhythmEntry& e) { return e.latest.has_value(); });
    if (state.status() == FetchStatus::Failed && !state.has_data()) {
        child = "error";
    } else if (any_latest || data.animal || !data.source_rows.empty()) {
        child = "loaded";
    } else if (data.connection == Connection::NoneConnected) {
        child = "get_connected";
    } else {
        child = "empty";
    }
    gtk_stack_set_visible_child_name(view.content_stack.get(), child.c_str());

    bool banner = false;
    // The stale-data message wins over the sources message. The sources message is never shown
    // over the error page.
    if (state.status() == FetchStatus::Failed && state.has_data()) {
        adw_banner_set_title(view.banner.get(), "Could not refresh. Showing your last update.");
        banner = true;
    } else if (data.sources_failed && child != "error") {
        adw_banner_set_title(view.banner.get(), "Source status couldn't refresh. Sources below may be out of date.");
        banner = true;
    }
    adw_banner_set_revealed(view.banner.get(), banner);

    // On error only the prompts are emptied. The other sections keep their previous content behind
    // the error page.
    if (child == "error") {
        prompts::set_prompts(view.prompts, {});
    } else {
        gtk_label_set_text(view.greeting_label.get(), greeting(data.profile).c_str());

        // Hiding the card also clears the artwork, so a later render with an animal starts from a
        // fresh image.
        if (!data.animal) {
            gtk_widget_set_visible(view.animal_card.get(), FALSE);
            show_artwork(view, std::nullopt);
        } else {
            gtk_widget_set_visible(view.animal_card.get(), TRUE);
            show_artwork(view, data.animal->animal);
            gtk_label_set_text(view.animal_name_label.get(), data.animal->name.c_str());
            gtk_label_set_text(view.animal_state_label.get(), data.animal->state.c_str());
            gtk_label_set_text(view.animal_reasons_label.get(), join(data.animal->reasons, " · ").c_str());
        }

        std::optional<std::string> unit;
        if (data.lede_series) unit = data.lede_series->unit;
        gtk_label_set_text(view.lede_label.get(), lede_text(data.lede, unit).c_str());
        // The chart needs both the lede and its series. The unit alone from the series is enough
        // for the lede text above.
        if (data.lede && data.lede_series) {
            charts::show_model(view.lede_chart,
                graphics::charts::ChartModel {data.lede->reading.baseline, metric_label(data.lede->metric),
                    data.lede_series->unit, data.lede_series->days, data.lede_series->values, {}});
            gtk_widget_set_visible(view.lede_chart.widget.get(), TRUE);
        } else {
            charts::clear_model(view.lede_chart);
            gtk_widget_set_visible(view.lede_chart.widget.get(), FALSE);
        }

        render_brief(view.brief, brief_view(data.brief));
        render_intention(view.intention, intention_view(data.intention));
        render_day_ahead(view.day_ahead, day_ahead_view(data.weather, data.agenda));

        // Every render discards all card rows, which closes any open card menu and drops focus
        // from the cards. card_menu_open, focused_card and restore_card_focus operate across this
        // by index.
        ui_glue::clear_list_box(view.cards_list.get());
        view.cards->clear();
        // Rows follow the layout's order. Menu keys with no matching entry are skipped, so there
        // can be fewer cards than menus.
        auto menus = tile_menus(order);
        for (const auto& menu : menus) {
            auto entry
                = std::ranges::find_if(data.metric_entries, [&](const RhythmEntry& e) { return e.key == menu.key; });
            if (entry == data.metric_entries.end()) continue;
            auto* row = card_row(*entry, menu, epoch, view.command_queue);
            view.cards->push_back(Ref<AdwActionRow>::retain(row));
            gtk_list_box_append(view.cards_list.get(), GTK_WIDGET(row));
        }
        gtk_widget_set_visible(GTK_WIDGET(view.cards_list.get()), !view.cards->empty());
        // The caption is set even when no cards are shown.
        gtk_label_set_text(view.cards_caption.get(), cards_caption(max_series_days(data.metric_entries)).c_str());

        ui_glue::clear_list_box(view.attention_list.get());
        for (const auto& row : data.source_rows) {
            append_row(view.attention_list.get(), row.title, attention_subtitle(row.age));
        }
        gtk_widget_set_visible(view.attention_group.get(), !data.source_rows.empty());
        set_label(view.attention_label.get(),
            sidebar::attention_count_text(static_cast<std::uint32_t>(data.source_rows.size())));

        auto display = payload_for_display(data, order);
        // Prompts get the "clean" flag only when no banner is showing and the loaded page is
        // visible.
        auto list = page::today::prompts(display, !banner && child == "loaded");
        prompts::set_prompts(view.prompts, list);
    }
    // The top stack flips to content last, after every section has been filled.
    gtk_stack_set_visible_child_name(top_stack, "content");
}

} // namespace quendry::window::today
