#include "window/content.hpp"

namespace quendry::window::content {

GtkWidget* two_column_layout(GtkWidget* main, GtkWidget* side)
{
    gtk_widget_set_size_request(main, 560, -1);
    gtk_widget_set_hexpand(main, TRUE);
    gtk_widget_set_size_request(side, 280, -1);

    auto* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 24);
    gtk_box_append(GTK_BOX(box), main);
    gtk_box_append(GTK_BOX(box), side);

    auto* bin = adw_breakpoint_bin_new();
    gtk_widget_set_size_request(bin, 560, 1);
    adw_breakpoint_bin_set_child(ADW_BREAKPOINT_BIN(bin), box);

    auto* breakpoint = adw_breakpoint_new(adw_breakpoint_condition_parse("max-width: 863px"));
    GValue vertical = G_VALUE_INIT;
    g_value_init(&vertical, GTK_TYPE_ORIENTATION);
    g_value_set_enum(&vertical, GTK_ORIENTATION_VERTICAL);
    adw_breakpoint_add_setter(breakpoint, G_OBJECT(box), "orientation", &vertical);
    g_value_unset(&vertical);
    adw_breakpoint_bin_add_breakpoint(ADW_BREAKPOINT_BIN(bin), breakpoint);
    return bin;
}

} // namespace quendry::window::content
