/*
 * Builds destination pages that hold up to five named canvases in a view stack, plus the main menu
 * button that ends every page header. Each page has a view switcher in its header and a bottom
 * switcher bar. Below 700 px of width the header switcher hides and the bottom bar shows.
 * build_destination_page checks the canvas table first and stops the program if it is invalid,
 * then assembles the stack, the switchers, the header and the toolbar view inside a breakpoint bin
 * within a navigation page. The menu model is built only when the menu first opens, and its
 * entries then get accessible names.
 */
#include "window/canvas.hpp"

#include "core/fatal.hpp"
#include "core/gobj.hpp"
#include "window/action_tables.hpp"

#include <string>

namespace quendry::window::canvas {

namespace {

// Wraps the boolean in a GValue, initialised for the boolean type, to pass it to the breakpoint
// setter, then unsets the local value.
void add_boolean_setter(AdwBreakpoint* breakpoint, gpointer object, const char* property, bool value)
{
    GValue boxed = G_VALUE_INIT;
    g_value_init(&boxed, G_TYPE_BOOLEAN);
    g_value_set_boolean(&boxed, value);
    adw_breakpoint_add_setter(breakpoint, G_OBJECT(object), property, &boxed);
    g_value_unset(&boxed);
}

void append_item(GMenu* section, std::string_view label, std::string_view action)
{
    g_menu_append(section, std::string(label).c_str(), std::string(action).c_str());
}

// The toolkit's menu entries carry their text but no accessible name, so a
// screen reader announces them as blank: each gets its text as its name.
void name_menu_entries(GtkWidget* root)
{
    // The entry type is looked up by name once and cached. If the lookup gives zero, no entry is
    // named, but the walk still descends through every child.
    static const GType entry_type = g_type_from_name("GtkModelButton");
    for (auto* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child)) {
        if (entry_type && G_TYPE_CHECK_INSTANCE_TYPE(child, entry_type)) {
            char* text = nullptr;
            g_object_get(child, "text", &text, nullptr);
            // Empty or missing text leaves the entry's name alone; g_free accepts the null case.
            if (text && *text)
                gtk_accessible_update_property(GTK_ACCESSIBLE(child), GTK_ACCESSIBLE_PROPERTY_LABEL, text, -1);
            g_free(text);
        }
        name_menu_entries(child);
    }
}

} // namespace

// Checks the size cap first, then compares each name with every earlier one. For example
// {"agenda", "rhythm", "agenda"} fails at i=2, j=0. An empty table is valid.
bool canvas_table_valid(std::span<const CanvasEntry> canvases)
{
    if (canvases.size() > MAX_CANVASES) return false;
    for (std::size_t i = 0; i < canvases.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (canvases[j].name == canvases[i].name) return false;
        }
    }
    return true;
}

CanvasPage build_destination_page(
    std::string_view title, std::span<const CanvasEntry> canvases, GtkWidget* extra_header_widget)
{
    if (!canvas_table_valid(canvases)) core::fatal("a destination's canvas table must satisfy the sub-navigation cap");

    auto* stack = ADW_VIEW_STACK(adw_view_stack_new());
    for (const auto& entry : canvases) {
        auto* page = adw_view_stack_add_titled(
            stack, entry.child, std::string(entry.name).c_str(), std::string(entry.title).c_str());
        // An empty icon name leaves the page without an icon.
        if (!entry.icon_name.empty()) adw_view_stack_page_set_icon_name(page, std::string(entry.icon_name).c_str());
    }

    auto* switcher = ADW_VIEW_SWITCHER(adw_view_switcher_new());
    adw_view_switcher_set_policy(switcher, ADW_VIEW_SWITCHER_POLICY_WIDE);
    adw_view_switcher_set_stack(switcher, stack);
    auto* switcher_bar = ADW_VIEW_SWITCHER_BAR(adw_view_switcher_bar_new());
    adw_view_switcher_bar_set_stack(switcher_bar, stack);

    auto* header = ADW_HEADER_BAR(adw_header_bar_new());
    adw_header_bar_set_title_widget(header, GTK_WIDGET(switcher));
    adw_header_bar_pack_end(header, GTK_WIDGET(main_menu_button()));
    if (extra_header_widget) adw_header_bar_pack_end(header, extra_header_widget);

    auto* toolbar = ADW_TOOLBAR_VIEW(adw_toolbar_view_new());
    adw_toolbar_view_add_top_bar(toolbar, GTK_WIDGET(header));
    adw_toolbar_view_add_bottom_bar(toolbar, GTK_WIDGET(switcher_bar));
    adw_toolbar_view_set_content(toolbar, GTK_WIDGET(stack));

    auto* bin = ADW_BREAKPOINT_BIN(adw_breakpoint_bin_new());
    // The breakpoint bin gets an explicit minimum size of 360 by 1. The breakpoint then swaps the
    // header switcher for the bottom bar at 700 px or less.
    gtk_widget_set_size_request(GTK_WIDGET(bin), 360, 1);
    adw_breakpoint_bin_set_child(bin, GTK_WIDGET(toolbar));
    auto* breakpoint = adw_breakpoint_new(adw_breakpoint_condition_parse("max-width: 700px"));
    add_boolean_setter(breakpoint, switcher, "visible", false);
    add_boolean_setter(breakpoint, switcher_bar, "reveal", true);
    adw_breakpoint_bin_add_breakpoint(bin, breakpoint);

    auto* page = adw_navigation_page_new(GTK_WIDGET(bin), std::string(title).c_str());
    return {page, stack};
}

// Builds four sections in a fixed order: the window shortcuts without refresh-page, the app
// actions without quit, sign out, and quit alone at the end. The menu's reference is released to
// the caller, and main_menu_button adopts it.
GMenuModel* main_menu_model()
{
    auto menu = core::gobj::Ref<GMenu>::adopt(g_menu_new());

    auto window_section = core::gobj::Ref<GMenu>::adopt(g_menu_new());
    for (const auto& row : window::WINDOW_SHORTCUTS) {
        if (row.action != "win.refresh-page") append_item(window_section.get(), row.label, row.action);
    }
    auto app_section = core::gobj::Ref<GMenu>::adopt(g_menu_new());
    for (const auto& row : window::APP_ACTIONS) {
        if (row.action != "app.quit") append_item(app_section.get(), row.label, row.action);
    }
    auto account_section = core::gobj::Ref<GMenu>::adopt(g_menu_new());
    append_item(account_section.get(), "Sign out", "win.sign-out");
    auto quit_section = core::gobj::Ref<GMenu>::adopt(g_menu_new());
    for (const auto& row : window::APP_ACTIONS) {
        if (row.action == "app.quit") append_item(quit_section.get(), row.label, row.action);
    }

    g_menu_append_section(menu.get(), nullptr, G_MENU_MODEL(window_section.get()));
    g_menu_append_section(menu.get(), nullptr, G_MENU_MODEL(app_section.get()));
    g_menu_append_section(menu.get(), nullptr, G_MENU_MODEL(account_section.get()));
    g_menu_append_section(menu.get(), nullptr, G_MENU_MODEL(quit_section.get()));
    return G_MENU_MODEL(menu.release());
}

GtkMenuButton* main_menu_button()
{
    auto* button = GTK_MENU_BUTTON(gtk_menu_button_new());
    gtk_menu_button_set_icon_name(button, "open-menu-symbolic");
    gtk_widget_set_tooltip_text(GTK_WIDGET(button), "Main menu");
    // Every page header carries one of these, and a menu popover is the
    // costliest part of a header: it is made when the menu first opens.
    gtk_menu_button_set_create_popup_func(
        button,
        [](GtkMenuButton* menu_button, gpointer) {
            // This runs each time the menu opens; once a popover exists it returns at once, so
            // each button builds its model only once.
            if (gtk_menu_button_get_popover(menu_button)) return;
            auto model = core::gobj::Ref<GMenuModel>::adopt(main_menu_model());
            gtk_menu_button_set_menu_model(menu_button, model.get());
            // The popover exists only after the model is set, so its entries can be named only at
            // this point.
            name_menu_entries(GTK_WIDGET(gtk_menu_button_get_popover(menu_button)));
        },
        nullptr, nullptr);
    return button;
}

} // namespace quendry::window::canvas
