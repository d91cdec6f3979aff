#include "window/content.hpp"

namespace quendry::window::content {

namespace {

template <typename Enum>
void add_setter(AdwBreakpoint* breakpoint, GObject* target, const char* property, GType type, Enum value)
{
    GValue v = G_VALUE_INIT;
    g_value_init(&v, type);
    g_value_set_enum(&v, static_cast<int>(value));
    adw_breakpoint_add_setter(breakpoint, target, property, &v);
    g_value_unset(&v);
}

} // namespace

GtkWidget* two_column_layout(GtkWidget* main, GtkWidget* side, std::initializer_list<GtkScrolledWindow*> own_scrollers)
{
    gtk_widget_set_size_request(main, 560, -1);
    gtk_widget_set_hexpand(main, TRUE);
    gtk_widget_set_size_request(side, 280, -1);

    auto* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 24);
    gtk_box_append(GTK_BOX(box), main);
    gtk_box_append(GTK_BOX(box), side);

    auto* bin = adw_breakpoint_bin_new();
    gtk_widget_set_size_request(bin, 560, 1);
    auto* breakpoint = adw_breakpoint_new(adw_breakpoint_condition_parse("max-width: 863px"));
    if (own_scrollers.size() == 0) {
        adw_breakpoint_bin_set_child(ADW_BREAKPOINT_BIN(bin), box);
    } else {
        // Side by side this window never scrolls and the columns keep the
        // whole height; stacked, it scrolls both columns as one page.
        auto* page = gtk_scrolled_window_new();
        gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(page), GTK_POLICY_NEVER, GTK_POLICY_NEVER);
        gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(page), box);
        adw_breakpoint_bin_set_child(ADW_BREAKPOINT_BIN(bin), page);
        add_setter(breakpoint, G_OBJECT(page), "vscrollbar-policy", GTK_TYPE_POLICY_TYPE, GTK_POLICY_AUTOMATIC);
    }
    add_setter(breakpoint, G_OBJECT(box), "orientation", GTK_TYPE_ORIENTATION, GTK_ORIENTATION_VERTICAL);
    for (auto* scroller : own_scrollers)
        add_setter(breakpoint, G_OBJECT(scroller), "vscrollbar-policy", GTK_TYPE_POLICY_TYPE, GTK_POLICY_NEVER);
    adw_breakpoint_bin_add_breakpoint(ADW_BREAKPOINT_BIN(bin), breakpoint);
    return bin;
}

GtkWidget* page_scroller(GtkWidget* child)
{
    auto* viewport = gtk_viewport_new(nullptr, nullptr);
    gtk_scrollable_set_vscroll_policy(GTK_SCROLLABLE(viewport), GTK_SCROLL_NATURAL);
    gtk_viewport_set_child(GTK_VIEWPORT(viewport), child);
    auto* scroller = gtk_scrolled_window_new();
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_widget_set_vexpand(scroller, TRUE);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller), viewport);
    return scroller;
}

} // namespace quendry::window::content
