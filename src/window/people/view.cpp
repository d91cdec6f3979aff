/*
 * Builds the People page's widgets and draws page::people models into them. build_page makes four
 * views. The directory, patterns and linking views become sections of a destination canvas whose
 * navigation page carries SECTIONS_TAG. The person view gets its own navigation page, pushed by
 * the open-person action. Each view is a banner over a stack whose named child a render function
 * picks, and the render functions write labels, rows and charts from their model. The navigation
 * helpers at the end read or change the navigation view for the controller: the visible section,
 * whether the person shows, popping back.
 */
#include "window/people/view.hpp"

#include "window/canvas.hpp"
#include "window/content.hpp"
#include "window/ui_glue/kit.hpp"
#include "window/ui_glue/rows.hpp"
#include "window/ui_glue/widgets.hpp"

namespace quendry::window::people {

using core::gobj::retain;

namespace pp = page::people;
using pp::ExchangeFilter;

namespace {

// The sections page's tag. pop_to_sections and the back action pop the navigation to it.
constexpr const char* SECTIONS_TAG = "people-sections";

// Scrolls vertically only; the name is set only when given.
GtkWidget* scroller_for(GtkWidget* child, const char* name)
{
    auto* scroller = gtk_scrolled_window_new();
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_widget_set_vexpand(scroller, TRUE);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller), child);
    if (name) gtk_widget_set_name(scroller, name);
    return scroller;
}

// Starts with an empty title and hidden, until show_banner gets a title.
AdwBanner* hidden_banner()
{
    auto* banner = ADW_BANNER(adw_banner_new(""));
    adw_banner_set_revealed(banner, FALSE);
    return banner;
}

// A hidden banner keeps its last title: it slides away without the text
// changing under it.
void show_banner(AdwBanner* banner, const std::optional<std::string>& title)
{
    if (title) adw_banner_set_title(banner, title->c_str());
    adw_banner_set_revealed(banner, title.has_value());
}

// The banner goes on top of the content in one vertical box with no spacing.
GtkWidget* banner_over(AdwBanner* banner, GtkWidget* below)
{
    auto* root = ui_glue::vertical_box(0);
    gtk_box_append(root, GTK_WIDGET(banner));
    gtk_box_append(root, below);
    return GTK_WIDGET(root);
}

// A dim label uses the dim-label class. Both kinds wrap and align to the start.
GtkLabel* wrapping_label(bool dim)
{
    auto* label = dim ? ui_glue::styled_label("", {.classes = {"dim-label"}}) : ui_glue::text_label();
    gtk_label_set_wrap(label, TRUE);
    gtk_label_set_xalign(label, 0);
    gtk_widget_set_halign(GTK_WIDGET(label), GTK_ALIGN_START);
    return label;
}

// No row is selectable; directory rows still activate through row-activated.
GtkListBox* plain_list()
{
    auto* list = ui_glue::boxed_list();
    gtk_list_box_set_selection_mode(list, GTK_SELECTION_NONE);
    return list;
}

// The same 840 for maximum size and tightening threshold caps wide content at 840.
GtkWidget* clamped(GtkWidget* child)
{
    auto* clamp = adw_clamp_new();
    adw_clamp_set_maximum_size(ADW_CLAMP(clamp), 840);
    adw_clamp_set_tightening_threshold(ADW_CLAMP(clamp), 840);
    adw_clamp_set_child(ADW_CLAMP(clamp), child);
    return clamp;
}

// Clears before appending, so an empty vector leaves an empty list.
void fill_rows(GtkListBox* list, const std::vector<pp::Row>& rows)
{
    ui_glue::clear_list_box(list);
    for (const auto& row : rows)
        gtk_list_box_append(list, GTK_WIDGET(ui_glue::title_subtitle_row(row.title, row.subtitle)));
}

// With no model the chart is cleared rather than left showing old data.
void show_chart(const charts::ChartArea& chart, const std::optional<graphics::charts::ChartModel>& model,
    const graphics::charts::ChartTexts& texts)
{
    if (model) {
        charts::set_model(chart, *model, texts);
    } else {
        charts::clear_model(chart);
    }
}

DirectoryView build_directory_view()
{
    DirectoryView view;
    auto* search = GTK_SEARCH_ENTRY(gtk_search_entry_new());
    gtk_search_entry_set_placeholder_text(search, "Search people");
    gtk_widget_set_name(GTK_WIDGET(search), "people-directory-search");

    auto* toggles = GTK_BOX(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0));
    gtk_widget_add_css_class(GTK_WIDGET(toggles), "linked");
    gtk_widget_set_halign(GTK_WIDGET(toggles), GTK_ALIGN_START);
    GtkToggleButton* first = nullptr;
    // The first button leads the group and the others join it, so exactly one stays active. Order:
    // Exchanges, Inbound, Everyone.
    for (auto [filter, label] : {std::pair {ExchangeFilter::Exchanges, "Exchanges"},
             std::pair {ExchangeFilter::Inbound, "Inbound"}, std::pair {ExchangeFilter::Everyone, "Everyone"}}) {
        auto* button = GTK_TOGGLE_BUTTON(gtk_toggle_button_new_with_label(label));
        if (first) {
            gtk_toggle_button_set_group(button, first);
        } else {
            first = button;
        }
        gtk_box_append(toggles, GTK_WIDGET(button));
        view.toggles.emplace_back(filter, retain(button));
    }
    // Everyone, the last button, starts active; render_directory later activates whichever matches
    // the filter.
    gtk_toggle_button_set_active(view.toggles.back().second.get(), TRUE);

    auto* list = plain_list();
    gtk_widget_set_name(GTK_WIDGET(list), "people-directory-list");
    auto* column = ui_glue::vertical_box(12);
    gtk_box_append(column, GTK_WIDGET(search));
    gtk_box_append(column, GTK_WIDGET(toggles));
    gtk_box_append(column, GTK_WIDGET(list));
    auto* scroller = scroller_for(GTK_WIDGET(column), "people-directory-scroller");

    auto* side = ui_glue::vertical_box(12);
    // Each side section is a heading followed by a dim wrapping label, which is returned for later
    // text.
    auto section = [side](const char* heading) {
        gtk_box_append(side, GTK_WIDGET(ui_glue::heading_label(heading)));
        auto* body = wrapping_label(true);
        gtk_box_append(side, GTK_WIDGET(body));
        return body;
    };
    auto* totals = section("This directory");
    auto* origin = section("Where they came from");
    auto* ordering = section("Ordering");

    auto* field = content::two_column_layout(scroller, GTK_WIDGET(side), {GTK_SCROLLED_WINDOW(scroller)});
    gtk_widget_set_name(field, "people-directory-field");
    gtk_widget_set_hexpand(field, TRUE);
    gtk_widget_set_vexpand(field, TRUE);
    gtk_widget_set_halign(field, GTK_ALIGN_FILL);
    auto* margin = ui_glue::vertical_box(0);
    ui_glue::set_margins(GTK_WIDGET(margin), 16);
    gtk_widget_set_vexpand(GTK_WIDGET(margin), TRUE);
    gtk_box_append(margin, field);

    // The empty state's button sends the user to the Sources destination through win.nav-sources.
    auto* empty = ui_glue::status_page({.name = "people-directory-empty",
        .icon = "system-users-symbolic",
        .title = "No one is in your directory yet.",
        .child = ui_glue::pill_button("Open Sources", "suggested-action", "win.nav-sources")});
    // render_directory switches between field and empty by model.empty.
    auto* stack = GTK_STACK(gtk_stack_new());
    gtk_stack_add_named(stack, GTK_WIDGET(margin), "field");
    gtk_stack_add_named(stack, empty, "empty");
    gtk_stack_set_visible_child_name(stack, "field");
    auto* banner = hidden_banner();

    // sink takes the new box's floating reference; inner widgets belong to the tree and are
    // retained so the view's handles stay valid.
    view.root = Ref<GtkWidget>::sink(banner_over(banner, GTK_WIDGET(stack)));
    view.banner = retain(banner);
    view.stack = retain(stack);
    view.search = retain(search);
    view.list = retain(list);
    view.totals_label = retain(totals);
    view.origin_label = retain(origin);
    view.ordering_label = retain(ordering);
    return view;
}

PatternsView build_patterns_view()
{
    PatternsView view;
    auto* title = wrapping_label(false);
    view.chart = charts::new_chart_area(false);
    auto* caption = wrapping_label(true);
    auto* list = plain_list();
    gtk_widget_set_name(GTK_WIDGET(list), "people-patterns-list");
    auto* footer = wrapping_label(true);
    auto* content = ui_glue::vertical_box(16);
    gtk_box_append(content, GTK_WIDGET(title));
    gtk_box_append(content, view.chart.widget.get());
    gtk_box_append(content, GTK_WIDGET(caption));
    gtk_box_append(content, GTK_WIDGET(ui_glue::heading_label("The shape of it")));
    gtk_box_append(content, GTK_WIDGET(list));
    gtk_box_append(content, GTK_WIDGET(footer));
    auto* scroller = scroller_for(clamped(GTK_WIDGET(content)), "people-patterns-scroller");
    ui_glue::set_margins(scroller, 16);

    // render_patterns shows this child only for the Empty phase.
    auto* empty = ui_glue::status_page(
        {.name = "people-patterns-empty", .icon = "system-users-symbolic", .title = "Nothing to read yet."});
    auto* stack = GTK_STACK(gtk_stack_new());
    gtk_stack_add_named(stack, scroller, "field");
    gtk_stack_add_named(stack, empty, "empty");
    gtk_stack_set_visible_child_name(stack, "field");
    auto* banner = hidden_banner();

    view.root = Ref<GtkWidget>::sink(banner_over(banner, GTK_WIDGET(stack)));
    view.banner = retain(banner);
    view.stack = retain(stack);
    view.title = retain(title);
    view.caption = retain(caption);
    view.list = retain(list);
    view.footer = retain(footer);
    return view;
}

LinkingView build_linking_view()
{
    LinkingView view;
    // The loading child: a 32×32 spinner over a centred label.
    auto* loading = ui_glue::vertical_box(12);
    gtk_widget_set_halign(GTK_WIDGET(loading), GTK_ALIGN_CENTER);
    gtk_widget_set_valign(GTK_WIDGET(loading), GTK_ALIGN_CENTER);
    gtk_widget_set_vexpand(GTK_WIDGET(loading), TRUE);
    auto* spinner = gtk_spinner_new();
    gtk_spinner_set_spinning(GTK_SPINNER(spinner), TRUE);
    gtk_widget_set_size_request(spinner, 32, 32);
    gtk_widget_set_halign(spinner, GTK_ALIGN_CENTER);
    gtk_box_append(loading, spinner);
    auto* loading_label = ui_glue::text_label("Loading Linking…");
    gtk_widget_set_halign(GTK_WIDGET(loading_label), GTK_ALIGN_CENTER);
    gtk_box_append(loading, GTK_WIDGET(loading_label));

    auto* not_ready = ui_glue::status_page({.name = "people-linking-not-ready",
        .icon = "dialog-warning-symbolic",
        .title = "Linking cannot be read right now.",
        .description = "Try Refresh above."});

    auto* list = plain_list();
    gtk_widget_set_name(GTK_WIDGET(list), "people-linking-list");
    auto* footer = wrapping_label(true);
    auto* where = wrapping_label(true);
    gtk_label_set_text(where, "Resolving these happens in the Quendry app on an iPhone or a Mac.");
    auto* loaded = ui_glue::vertical_box(16);
    gtk_box_append(loaded, GTK_WIDGET(list));
    gtk_box_append(loaded, GTK_WIDGET(footer));
    gtk_box_append(loaded, GTK_WIDGET(where));

    // Try again activates win.refresh-people, which refresh_people sends to linking while that
    // section is visible.
    auto* error = ui_glue::status_page({.name = "people-linking-error",
        .icon = "dialog-error-symbolic",
        .title = "Couldn't load Linking",
        .description = "Check your connection, then try again.",
        .child = ui_glue::pill_button("Try again", "suggested-action", "win.refresh-people")});

    // render_linking picks the child by model.page, so these four names must match the strings the
    // linking model gives.
    auto* stack = GTK_STACK(gtk_stack_new());
    gtk_stack_add_named(stack, GTK_WIDGET(loading), "loading");
    gtk_stack_add_named(stack, not_ready, "not_ready");
    gtk_stack_add_named(stack, clamped(GTK_WIDGET(loaded)), "loaded");
    gtk_stack_add_named(stack, error, "error");
    gtk_stack_set_visible_child_name(stack, "loading");
    // Unlike the other views, the scroller wraps the whole stack, so all four states scroll.
    auto* scroller = scroller_for(GTK_WIDGET(stack), "people-linking-scroller");
    ui_glue::set_margins(scroller, 16);
    auto* banner = hidden_banner();

    view.root = Ref<GtkWidget>::sink(banner_over(banner, scroller));
    view.banner = retain(banner);
    view.stack = retain(stack);
    view.list = retain(list);
    view.footer = retain(footer);
    return view;
}

PersonView build_person_view()
{
    PersonView view;
    auto* title = wrapping_label(false);
    auto* exchange_list = plain_list();
    gtk_widget_set_name(GTK_WIDGET(exchange_list), "people-person-exchange");
    auto* caption = wrapping_label(true);
    view.exchange_chart = charts::new_chart_area(false);
    auto* chart_box = ui_glue::vertical_box(8);
    gtk_box_append(chart_box, GTK_WIDGET(caption));
    gtk_box_append(chart_box, view.exchange_chart.widget.get());
    auto* recorded = plain_list();
    gtk_widget_set_name(GTK_WIDGET(recorded), "people-person-recorded");
    auto* evidence = plain_list();
    gtk_widget_set_name(GTK_WIDGET(evidence), "people-person-evidence");
    auto* footer = wrapping_label(true);

    auto* content = ui_glue::vertical_box(16);
    gtk_box_append(content, GTK_WIDGET(title));
    gtk_box_append(content, GTK_WIDGET(ui_glue::heading_label("How you exchange")));
    gtk_box_append(content, GTK_WIDGET(exchange_list));
    gtk_box_append(content, GTK_WIDGET(chart_box));
    gtk_box_append(content, GTK_WIDGET(ui_glue::heading_label("What is recorded")));
    gtk_box_append(content, GTK_WIDGET(recorded));
    gtk_box_append(content, GTK_WIDGET(ui_glue::heading_label("Evidence")));
    gtk_box_append(content, GTK_WIDGET(evidence));
    gtk_box_append(content, GTK_WIDGET(footer));
    auto* scroller = scroller_for(GTK_WIDGET(content), "people-person-scroller");
    ui_glue::set_margins(scroller, 16);
    // A single child: render_person never switches this stack.
    auto* stack = GTK_STACK(gtk_stack_new());
    gtk_stack_add_named(stack, scroller, "content");
    gtk_stack_set_visible_child_name(stack, "content");
    auto* banner = hidden_banner();

    view.root = Ref<GtkWidget>::sink(banner_over(banner, GTK_WIDGET(stack)));
    view.banner = retain(banner);
    view.title = retain(title);
    view.exchange_list = retain(exchange_list);
    view.exchange_caption = retain(caption);
    view.recorded_list = retain(recorded);
    view.evidence_list = retain(evidence);
    view.footer = retain(footer);
    return view;
}

} // namespace

PeoplePage build_page()
{
    PeoplePage page;
    page.refresh_action = ui_glue::new_window_action(REFRESH_PEOPLE_ACTION, "REFRESH_PEOPLE_ACTION");
    // Disabled at build; the controller's tick enables it once the visible fetch is idle.
    g_simple_action_set_enabled(page.refresh_action.get(), FALSE);
    page.directory = build_directory_view();
    page.patterns = build_patterns_view();
    page.linking = build_linking_view();
    page.person = build_person_view();

    // show_canvas and visible_section use these names.
    std::array entries {
        canvas::CanvasEntry {"directory", "Directory", page.directory.root.get(), "system-users-symbolic"},
        canvas::CanvasEntry {"patterns", "Patterns", page.patterns.root.get(), "view-list-bullet-symbolic"},
        canvas::CanvasEntry {"linking", "Linking", page.linking.root.get(), "insert-link-symbolic"},
    };
    auto built
        = canvas::build_destination_page("People", entries, GTK_WIDGET(ui_glue::refresh_button(REFRESH_PEOPLE_ACTION)));
    // Tagged so the sections page can be popped back to by tag.
    adw_navigation_page_set_tag(built.page, SECTIONS_TAG);
    page.sections_page = Ref<AdwNavigationPage>::sink(built.page);
    page.sections = retain(built.stack);

    auto* toolbar = adw_toolbar_view_new();
    adw_toolbar_view_add_top_bar(
        ADW_TOOLBAR_VIEW(toolbar), GTK_WIDGET(ui_glue::page_header_bar(REFRESH_PEOPLE_ACTION)));
    adw_toolbar_view_set_content(ADW_TOOLBAR_VIEW(toolbar), page.person.root.get());
    page.person_page
        = Ref<AdwNavigationPage>::sink(adw_navigation_page_new_with_tag(toolbar, "Person", "people-person"));

    page.navigation = Ref<AdwNavigationView>::sink(ADW_NAVIGATION_VIEW(adw_navigation_view_new()));
    // The sections page is the navigation's root page.
    adw_navigation_view_push(page.navigation.get(), page.sections_page.get());

    page.open_person_action
        = ui_glue::new_window_action(PEOPLE_OPEN_PERSON_ACTION, "PEOPLE_OPEN_PERSON_ACTION", G_VARIANT_TYPE_STRING);
    auto* navigation = page.navigation.get();
    auto* person_page = page.person_page.get();
    // Pushes the person page; the controller connects its own handler after this one to open the
    // person.
    core::gobj::connect<void(GSimpleAction*, GVariant*)>(page.open_person_action.get(), "activate",
        [navigation, person_page](GSimpleAction*, GVariant*) { ui_glue::push_detail_page(navigation, person_page); });
    // The back action pops to the sections tag.
    page.back_action = ui_glue::pop_to_tag_action(PEOPLE_BACK, "PEOPLE_BACK", navigation, SECTIONS_TAG);

    page.root = Ref<AdwNavigationPage>::sink(
        adw_navigation_page_new_with_tag(GTK_WIDGET(navigation), "People", "people-page"));
    gtk_widget_set_name(GTK_WIDGET(page.root.get()), "people-page");
    return page;
}

// Actions are added only when a window is given. The back action's enabled state always follows
// whether the person page is visible.
void install_actions(GActionMap* window, const PeoplePage& page)
{
    if (window) {
        g_action_map_add_action(window, G_ACTION(page.open_person_action.get()));
        g_action_map_add_action(window, G_ACTION(page.back_action.get()));
    }
    ui_glue::connect_visible_page_enable_action(page.navigation.get(), page.back_action.get(), page.person_page.get());
}

// A name with no such child is ignored, leaving the visible section as is.
void show_canvas(const PeoplePage& page, std::string_view name)
{
    std::string wanted(name);
    if (adw_view_stack_get_child_by_name(page.sections.get(), wanted.c_str())) {
        adw_view_stack_set_visible_child_name(page.sections.get(), wanted.c_str());
    }
}

pp::PeopleSection visible_section(AdwViewStack* sections)
{
    const char* name = adw_view_stack_get_visible_child_name(sections);
    // A stack with no visible child name counts as None.
    return name ? pp::section_from_name(name) : pp::PeopleSection::None;
}

PeopleNavigation navigation_of(const PeoplePage& page)
{
    return {page.navigation, page.person_page, page.sections};
}

bool person_showing(const PeopleNavigation& nav)
{
    // True only when the person page itself is the visible page.
    return adw_navigation_view_get_visible_page(nav.navigation.get()) == nav.person_page.get();
}

void pop_to_sections(const PeopleNavigation& nav)
{
    adw_navigation_view_pop_to_tag(nav.navigation.get(), SECTIONS_TAG);
}

void render_directory(const DirectoryView& view, const pp::DirectoryModel& model, ExchangeFilter filter)
{
    gtk_stack_set_visible_child_name(view.stack.get(), model.empty ? "empty" : "field");
    show_banner(view.banner.get(), model.banner);
    // With keep_rows the list and ids stay as they are, so row indexes still match ids for row
    // activation.
    if (!model.keep_rows) {
        ui_glue::clear_list_box(view.list.get());
        for (const auto& row : model.rows) {
            auto* action_row = ui_glue::title_subtitle_row(row.text.title, row.text.subtitle);
            // Only rows for a person activate and carry a forward arrow.
            gtk_list_box_row_set_activatable(GTK_LIST_BOX_ROW(action_row), row.person);
            if (row.person) adw_action_row_add_suffix(action_row, gtk_image_new_from_icon_name("go-next-symbolic"));
            gtk_list_box_append(view.list.get(), GTK_WIDGET(action_row));
        }
        *view.ids = model.ids;
    }
    gtk_label_set_text(view.totals_label.get(), model.totals.c_str());
    gtk_label_set_text(view.origin_label.get(), model.origin.c_str());
    gtk_label_set_text(view.ordering_label.get(), model.ordering.c_str());

    *view.updating = true;
    for (const auto& [toggle_filter, button] : view.toggles)
        gtk_toggle_button_set_active(button.get(), toggle_filter == filter);
    *view.updating = false;
}

void render_patterns(const PatternsView& view, const pp::PatternsModel& model)
{
    gtk_stack_set_visible_child_name(view.stack.get(), model.phase == pp::PatternsPhase::Empty ? "empty" : "field");
    show_banner(view.banner.get(), model.banner);
    gtk_label_set_text(view.title.get(), model.title.c_str());
    gtk_label_set_text(view.caption.get(), model.caption.c_str());
    show_chart(view.chart, model.chart, model.chart_texts);
    fill_rows(view.list.get(), model.rows);
    gtk_label_set_text(view.footer.get(), model.footer.c_str());
}

void render_linking(const LinkingView& view, const pp::LinkingModel& model)
{
    // The model names the stack child directly.
    gtk_stack_set_visible_child_name(view.stack.get(), model.page.c_str());
    show_banner(view.banner.get(), model.banner);
    fill_rows(view.list.get(), model.rows);
    gtk_label_set_text(view.footer.get(), model.footer.c_str());
}

void render_person(const PersonView& view, const pp::PersonModel& model)
{
    // The person view has no empty or error child; its state shows only through the banner and its
    // labels.
    show_banner(view.banner.get(), model.banner);
    gtk_label_set_text(view.title.get(), model.title.c_str());
    fill_rows(view.exchange_list.get(), model.exchange);
    show_chart(view.exchange_chart, model.chart, model.chart_texts);
    gtk_label_set_text(view.exchange_caption.get(), model.caption.c_str());
    fill_rows(view.recorded_list.get(), model.recorded);
    fill_rows(view.evidence_list.get(), model.evidence);
    gtk_label_set_text(view.footer.get(), model.footer.c_str());
}

} // namespace quendry::window::people
