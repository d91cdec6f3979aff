/*
 * Builds the Money page's widget tree and its actions. The four tabs become entries of a canvas
 * destination page tagged "money-root"; the account sheet sits in its own page tagged
 * "money-sheet"; both live in a navigation view wrapped in the page tagged "money-page". The
 * refresh actions start disabled for the controller to enable, open-account pushes the sheet page
 * and back pops to the root tag. register_actions puts the open and back actions on the window,
 * and restore_canvas, current_tab and sheet_showing read or set the tab and sheet state for
 * navigation saving.
 */
#include "window/money/view.hpp"

#include "page/money/overview.hpp"
#include "window/canvas.hpp"
#include "window/restore.hpp"
#include "window/ui_glue/kit.hpp"
#include "window/ui_glue/rows.hpp"
#include "window/ui_glue/widgets.hpp"

#include <array>
#include <format>

namespace quendry::window::money {

using core::gobj::retain;

namespace {

constexpr const char* EMPTY_ICON = "x-office-spreadsheet-symbolic";

// The scroller never scrolls sideways, grows to fill the height, and carries a name so it can be
// found by that name.
GtkWidget* scroller_for(GtkWidget* child, const char* name)
{
    auto* scroller = gtk_scrolled_window_new();
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_widget_set_vexpand(scroller, TRUE);
    ui_glue::set_margins(scroller, 16);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller), child);
    gtk_widget_set_name(scroller, name);
    return scroller;
}

struct EmptyState {
    const char* name;
    const char* title;
    const char* description;
};

// The banner above a stack of the scrolled content ("field") and, for the
// tabs, the empty state ("empty"); the sheet names its one child "content".
TabFrame build_frame(GtkWidget* content, const char* scroller_name, const std::optional<EmptyState>& empty)
{
    auto* banner = ADW_BANNER(adw_banner_new(""));
    adw_banner_set_revealed(banner, FALSE);
    auto* stack = GTK_STACK(gtk_stack_new());
    // Tabs name the scroller "field" beside their "empty" page; the sheet's lone scroller is
    // "content".
    gtk_stack_add_named(stack, scroller_for(content, scroller_name), empty ? "field" : "content");
    if (empty) {
        gtk_stack_add_named(stack,
            ui_glue::status_page(
                {.name = empty->name, .icon = EMPTY_ICON, .title = empty->title, .description = empty->description}),
            "empty");
        // Tabs start on the scroller until a render chooses otherwise.
        gtk_stack_set_visible_child_name(stack, "field");
    }
    auto* root = ui_glue::vertical_box(0);
    gtk_box_append(root, GTK_WIDGET(banner));
    gtk_box_append(root, GTK_WIDGET(stack));
    // The root's floating reference is sunk into the frame; banner and stack are retained for
    // later updates.
    return {Ref<GtkWidget>::sink(GTK_WIDGET(root)), retain(banner), retain(stack)};
}

// A heading label is added above the list only when one is given.
GtkListBox* add_list(GtkBox* box, const char* heading = nullptr)
{
    if (heading) gtk_box_append(box, GTK_WIDGET(heading_label(heading)));
    auto* list = ui_glue::boxed_list();
    gtk_box_append(box, GTK_WIDGET(list));
    return list;
}

// A dim label that wraps and sits at the start edge, for notes of any length.
GtkLabel* wrapping_dim_label()
{
    auto* label = dim_label("");
    gtk_label_set_wrap(label, TRUE);
    gtk_label_set_xalign(label, 0);
    gtk_widget_set_halign(GTK_WIDGET(label), GTK_ALIGN_START);
    return label;
}

// The description label above a full-size chart.
GtkWidget* chart_box(Ref<GtkLabel>& description, charts::ChartArea& chart)
{
    auto* box = ui_glue::vertical_box(8);
    auto* label = wrapping_dim_label();
    chart = charts::new_chart_area(false);
    gtk_box_append(box, GTK_WIDGET(label));
    gtk_box_append(box, chart.widget.get());
    description = retain(label);
    return GTK_WIDGET(box);
}

OverviewView build_overview_tab()
{
    OverviewView view;
    auto* content = ui_glue::vertical_box(16);
    auto* ranges = GTK_BOX(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0));
    gtk_widget_add_css_class(GTK_WIDGET(ranges), "linked");
    gtk_widget_set_halign(GTK_WIDGET(ranges), GTK_ALIGN_START);
    // LABELS is read by the same index as RANGE_KEYS, so RANGE_KEYS must not hold more than three
    // keys.
    constexpr std::array<const char*, 3> LABELS {"Month", "Quarter", "Year"};
    GtkToggleButton* first = nullptr;
    for (std::size_t i = 0; i < page::money::RANGE_KEYS.size(); ++i) {
        std::string key(page::money::RANGE_KEYS[i]);
        auto* button = GTK_TOGGLE_BUTTON(gtk_toggle_button_new_with_label(LABELS[i]));
        gtk_widget_set_name(GTK_WIDGET(button), ("money-range-" + key).c_str());
        // Every button joins the first one's group, so only one range is active at a time.
        if (first) gtk_toggle_button_set_group(button, first);
        if (!first) first = button;
        gtk_box_append(ranges, GTK_WIDGET(button));
        view.ranges.emplace_back(key, retain(button));
    }
    // The default range is set before controller_new connects its toggle handlers, so this starts
    // no fetch.
    for (const auto& [key, button] : view.ranges) {
        if (key == page::money::DEFAULT_RANGE) gtk_toggle_button_set_active(button.get(), TRUE);
    }
    gtk_box_append(content, GTK_WIDGET(ranges));
    view.net_worth = retain(add_list(content));
    view.composition = retain(add_list(content, "Composition"));
    gtk_box_append(content, chart_box(view.chart_description, view.chart));
    auto* linked = dim_label("");
    gtk_label_set_xalign(linked, 0);
    gtk_widget_set_halign(GTK_WIDGET(linked), GTK_ALIGN_START);
    gtk_box_append(content, GTK_WIDGET(linked));
    view.linked = retain(linked);
    view.attention = retain(add_list(content, "Needs attention"));
    view.spending = retain(add_list(content, "This month's spending"));
    view.expected = retain(add_list(content, "Expected soon"));
    view.prompts = prompts::build_section();
    gtk_box_append(content, GTK_WIDGET(view.prompts.section));
    view.frame = build_frame(GTK_WIDGET(content), "money-overview-scroller",
        EmptyState {"money-overview-empty", "Nothing linked yet",
            "Once a bank or wallet is linked, your net worth will show up here."});
    return view;
}

AccountsView build_accounts_tab()
{
    AccountsView view;
    auto* content = ui_glue::vertical_box(16);
    view.net_worth = retain(add_list(content));
    auto* groups = ui_glue::vertical_box(16);
    gtk_box_append(content, GTK_WIDGET(groups));
    view.groups = retain(groups);
    view.attention = retain(add_list(content, "Needs attention"));
    view.prompts = prompts::build_section();
    gtk_box_append(content, GTK_WIDGET(view.prompts.section));
    view.frame = build_frame(GTK_WIDGET(content), "money-accounts-scroller",
        EmptyState {"money-accounts-empty", "Nothing linked yet",
            "Once a bank or wallet is linked, its accounts will show up here."});
    return view;
}

GtkButton* month_button(const char* icon, const char* tooltip)
{
    auto* button = GTK_BUTTON(gtk_button_new_from_icon_name(icon));
    gtk_widget_set_tooltip_text(GTK_WIDGET(button), tooltip);
    // Both arrows start insensitive; render_spending enables them when the record allows a step.
    gtk_widget_set_sensitive(GTK_WIDGET(button), FALSE);
    return button;
}

SpendingView build_spending_tab()
{
    SpendingView view;
    auto* content = ui_glue::vertical_box(16);
    auto* bar = GTK_BOX(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8));
    auto* previous = month_button("go-previous-symbolic", "Previous month");
    auto* next = month_button("go-next-symbolic", "Next month");
    gtk_widget_set_name(GTK_WIDGET(previous), "money-previous-month");
    gtk_widget_set_name(GTK_WIDGET(next), "money-next-month");
    auto* month
        = ui_glue::styled_label("", {.align = ui_glue::TextAlign::Centre, .wrap = false, .classes = {"heading"}});
    gtk_widget_set_hexpand(GTK_WIDGET(month), TRUE);
    gtk_box_append(bar, GTK_WIDGET(previous));
    gtk_box_append(bar, GTK_WIDGET(month));
    gtk_box_append(bar, GTK_WIDGET(next));
    gtk_box_append(content, GTK_WIDGET(bar));
    view.previous = retain(previous);
    view.next = retain(next);
    view.month = retain(month);
    view.totals = retain(add_list(content));
    gtk_box_append(content, chart_box(view.chart_description, view.chart));
    view.categories = retain(add_list(content, "Categories"));
    view.merchants = retain(add_list(content, "Merchants"));
    auto* uncombined = wrapping_dim_label();
    gtk_box_append(content, GTK_WIDGET(uncombined));
    view.uncombined = retain(uncombined);
    view.prompts = prompts::build_section();
    gtk_box_append(content, GTK_WIDGET(view.prompts.section));
    view.frame = build_frame(GTK_WIDGET(content), "money-spending-scroller",
        EmptyState {"money-spending-empty", "No spending measured yet",
            "Once a transaction lands in your own currency, it will show up here."});
    return view;
}

RecurringView build_recurring_tab()
{
    RecurringView view;
    auto* content = ui_glue::vertical_box(16);
    auto* partial = wrapping_dim_label();
    gtk_box_append(content, GTK_WIDGET(partial));
    view.partial = retain(partial);
    auto* months = ui_glue::vertical_box(16);
    gtk_box_append(content, GTK_WIDGET(months));
    view.months = retain(months);
    view.undated = retain(add_list(content, "No date given"));
    view.stopped = retain(add_list(content, "Stopped"));
    view.prompts = prompts::build_section();
    gtk_box_append(content, GTK_WIDGET(view.prompts.section));
    view.frame = build_frame(GTK_WIDGET(content), "money-recurring-scroller",
        EmptyState {"money-recurring-empty", "Nothing recurring yet", "Once a stream repeats, it will show up here."});
    return view;
}

SheetView build_sheet_page()
{
    SheetView view;
    auto* content = ui_glue::vertical_box(16);
    view.summary = retain(add_list(content));
    gtk_box_append(content, chart_box(view.chart_description, view.chart));
    auto* estimated = wrapping_dim_label();
    gtk_box_append(content, GTK_WIDGET(estimated));
    view.estimated = retain(estimated);
    view.month = retain(add_list(content, "This month"));
    view.holdings = retain(add_list(content, "Holdings"));
    view.unpriced = retain(add_list(content, "Unpriced"));
    auto* note = wrapping_dim_label();
    gtk_box_append(content, GTK_WIDGET(note));
    view.unpriced_note = retain(note);
    // No empty state, so the sheet's single child is named "content".
    view.frame = build_frame(GTK_WIDGET(content), "money-sheet-scroller", std::nullopt);
    return view;
}

// Refresh actions start disabled; the controller's watch and sheet tick enable them.
Ref<GSimpleAction> disabled_action(const char* name)
{
    auto action = Ref<GSimpleAction>::adopt(g_simple_action_new(name, nullptr));
    g_simple_action_set_enabled(action.get(), FALSE);
    return action;
}

} // namespace

GtkLabel* heading_label(std::string_view text)
{
    return ui_glue::heading_label(text);
}

GtkLabel* dim_label(std::string_view text)
{
    return ui_glue::styled_label(text, {.wrap = false, .classes = {"dim-label"}});
}

AdwActionRow* title_row(std::string_view title)
{
    return ui_glue::title_row(title);
}

// The value sits as a dim suffix at the row's end.
AdwActionRow* title_value_row(std::string_view title, std::string_view value)
{
    auto* row = ui_glue::title_row(title);
    adw_action_row_add_suffix(row, GTK_WIDGET(dim_label(value)));
    return row;
}

AdwActionRow* title_subtitle_value_row(std::string_view title, std::string_view subtitle, std::string_view value)
{
    auto* row = ui_glue::title_subtitle_row(title, subtitle);
    adw_action_row_add_suffix(row, GTK_WIDGET(dim_label(value)));
    return row;
}

AdwActionRow* link_row(std::string_view title, std::string_view subtitle)
{
    auto* row = ui_glue::go_next_subtitle_row(title, subtitle);
    // Activatable rows emit the list's "row-activated", which render_accounts uses to open an
    // account.
    gtk_list_box_row_set_activatable(GTK_LIST_BOX_ROW(row), TRUE);
    return row;
}

MoneyPage build_page()
{
    MoneyPage page;
    page.refresh = disabled_action("refresh-money");
    page.refresh_sheet = disabled_action("refresh-money-sheet");
    page.overview = build_overview_tab();
    page.accounts = build_accounts_tab();
    page.spending = build_spending_tab();
    page.recurring = build_recurring_tab();
    page.sheet = build_sheet_page();

    // The entry ids must match the names Tabs looks up in controller.cpp and the names
    // restore_canvas accepts.
    std::array entries {
        canvas::CanvasEntry {"overview", "Overview", page.overview.frame.root.get(), "view-grid-symbolic"},
        canvas::CanvasEntry {"accounts", "Accounts", page.accounts.frame.root.get(), "view-list-bullet-symbolic"},
        canvas::CanvasEntry {"spending", "Spending", page.spending.frame.root.get(), "x-office-spreadsheet-symbolic"},
        canvas::CanvasEntry {
            "recurring", "Recurring", page.recurring.frame.root.get(), "media-playlist-repeat-symbolic"},
    };
    // The refresh button targets "win.refresh-money", the action controller_new adds to the
    // window.
    auto built
        = canvas::build_destination_page("Money", entries, GTK_WIDGET(ui_glue::refresh_button("win.refresh-money")));
    // This tag is where sign-out, a gone account and the back action return to.
    adw_navigation_page_set_tag(built.page, "money-root");
    page.root_page = Ref<AdwNavigationPage>::sink(built.page);
    page.tabs = retain(built.stack);

    auto* toolbar = adw_toolbar_view_new();
    adw_toolbar_view_add_top_bar(
        ADW_TOOLBAR_VIEW(toolbar), GTK_WIDGET(ui_glue::page_header_bar("win.refresh-money-sheet")));
    adw_toolbar_view_set_content(ADW_TOOLBAR_VIEW(toolbar), page.sheet.frame.root.get());
    page.sheet_page = Ref<AdwNavigationPage>::sink(adw_navigation_page_new_with_tag(toolbar, "Account", "money-sheet"));

    page.navigation = Ref<AdwNavigationView>::sink(ADW_NAVIGATION_VIEW(adw_navigation_view_new()));
    // The root page is pushed first, so the sheet is always pushed on top of it.
    adw_navigation_view_push(page.navigation.get(), page.root_page.get());

    page.open_account
        = ui_glue::new_window_action(MONEY_OPEN_ACCOUNT_ACTION, "MONEY_OPEN_ACCOUNT_ACTION", G_VARIANT_TYPE_STRING);
    auto* navigation = page.navigation.get();
    auto* sheet_page = page.sheet_page.get();
    // Connected before the controller's handler, so the sheet shows first
    // and the controller then asks for it.
    core::gobj::connect<void(GSimpleAction*, GVariant*)>(page.open_account.get(), "activate",
        [navigation, sheet_page](GSimpleAction*, GVariant*) { ui_glue::push_detail_page(navigation, sheet_page); });
    // Back pops to the "money-root" tag rather than one step.
    page.back = ui_glue::pop_to_tag_action(MONEY_BACK, "MONEY_BACK", navigation, "money-root");

    page.page
        = Ref<AdwNavigationPage>::sink(adw_navigation_page_new_with_tag(GTK_WIDGET(navigation), "Money", "money-page"));
    gtk_widget_set_name(GTK_WIDGET(page.page.get()), "money-page");
    return page;
}

// A null window skips adding the actions but still hooks the back action to the navigation view
// and sheet page.
void register_actions(GActionMap* window, const MoneyPage& page)
{
    if (window) {
        g_action_map_add_action(window, G_ACTION(page.open_account.get()));
        g_action_map_add_action(window, G_ACTION(page.back.get()));
    }
    ui_glue::connect_visible_page_enable_action(page.navigation.get(), page.back.get(), page.sheet_page.get());
}

// An unknown name leaves the current tab in place.
void restore_canvas(const MoneyPage& page, std::string_view name)
{
    std::string child(name);
    if (adw_view_stack_get_child_by_name(page.tabs.get(), child.c_str()))
        adw_view_stack_set_visible_child_name(page.tabs.get(), child.c_str());
}

// Returns an empty string when the stack shows no child.
std::string current_tab(const MoneyPage& page)
{
    const char* name = adw_view_stack_get_visible_child_name(page.tabs.get());
    return name ? name : "";
}

// True only while the sheet page is the visible page.
bool sheet_showing(const MoneyPage& page)
{
    return adw_navigation_view_get_visible_page(page.navigation.get()) == page.sheet_page.get();
}

} // namespace quendry::window::money
