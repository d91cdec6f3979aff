/*
 * Keeps the sidebar's attention badge: one count label, plus a shared cell for the row it is
 * attached to. `set_attention_badge` shows the bare number, and gives assistive technology the
 * full sentence on both the label and the row. A count of zero hides the label and resets both
 * properties.
 */
#include "window/sidebar/badge.hpp"

#include "window/ui_glue/widgets.hpp"

namespace quendry::window::sidebar {

using core::gobj::Ref;

// 0 gives no text, 1 gives the singular sentence, and 3 gives "3 sources need attention".
std::optional<std::string> attention_count_text(std::uint32_t count)
{
    if (count == 0) return std::nullopt;
    if (count == 1) return std::string("1 source needs attention");
    return std::to_string(count) + " sources need attention";
}

AttentionBadge new_attention_badge()
{
    auto label = Ref<GtkLabel>::sink(GTK_LABEL(gtk_label_new(nullptr)));
    gtk_widget_add_css_class(GTK_WIDGET(label.get()), "numeric");
    gtk_widget_set_visible(GTK_WIDGET(label.get()), FALSE);
    gtk_widget_set_valign(GTK_WIDGET(label.get()), GTK_ALIGN_CENTER);
    // The row cell is shared, so copies of the badge made before `attach_attention_badge` still
    // see the row.
    return {std::move(label), std::make_shared<Ref<AdwActionRow>>()};
}

void attach_attention_badge(const AttentionBadge& badge, AdwActionRow* row)
{
    adw_action_row_add_suffix(row, GTK_WIDGET(badge.label.get()));
    *badge.row = Ref<AdwActionRow>::retain(row);
}

void set_attention_badge(const AttentionBadge& badge, std::uint32_t count)
{
    auto* label = GTK_WIDGET(badge.label.get());
    GtkWidget* row = *badge.row ? GTK_WIDGET(badge.row->get()) : nullptr;
    auto text = attention_count_text(count);
    if (!text) {
        gtk_accessible_reset_property(GTK_ACCESSIBLE(label), GTK_ACCESSIBLE_PROPERTY_LABEL);
        if (row) gtk_accessible_reset_property(GTK_ACCESSIBLE(row), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION);
        gtk_widget_set_visible(label, FALSE);
        return;
    }
    // Only the digits are shown; the sentence goes to the accessible label and description.
    gtk_label_set_text(badge.label.get(), std::to_string(count).c_str());
    ui_glue::set_accessible_label(label, *text);
    if (row) ui_glue::set_accessible_description(row, *text);
    gtk_widget_set_visible(label, TRUE);
}

} // namespace quendry::window::sidebar
