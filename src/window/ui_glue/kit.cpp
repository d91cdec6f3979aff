#include "window/ui_glue/kit.hpp"

#include <string>

namespace quendry::window::ui_glue {

GtkLabel* text_label(std::string_view text)
{
    auto* label = GTK_LABEL(gtk_label_new(nullptr));
    gtk_label_set_use_markup(label, FALSE);
    if (!text.empty()) gtk_label_set_text(label, std::string(text).c_str());
    return label;
}

GtkLabel* styled_label(std::string_view text, const LabelStyle& style)
{
    auto* label = text_label(text);
    gtk_label_set_wrap(label, style.wrap);
    // Server text can hold one very long token (an address, a link): it
    // breaks inside the word rather than widening the window past its width.
    if (style.wrap) gtk_label_set_wrap_mode(label, PANGO_WRAP_WORD_CHAR);
    if (style.align == TextAlign::Start) {
        gtk_label_set_xalign(label, 0.0f);
        gtk_widget_set_halign(GTK_WIDGET(label), GTK_ALIGN_START);
    } else {
        gtk_label_set_justify(label, GTK_JUSTIFY_CENTER);
    }
    for (const auto* css : style.classes)
        gtk_widget_add_css_class(GTK_WIDGET(label), css);
    return label;
}

GtkLabel* caption_label(std::string_view text, TextAlign align)
{
    return styled_label(text, {.align = align, .classes = {"dim-label", "caption"}});
}

GtkWidget* centred_caption(std::string_view text)
{
    return GTK_WIDGET(caption_label(text, TextAlign::Centre));
}

GtkLabel* error_label(TextAlign align)
{
    auto* label = styled_label({}, {.align = align, .classes = {"error"}});
    gtk_widget_set_visible(GTK_WIDGET(label), FALSE);
    return label;
}

void show_error_label(GtkLabel* label, std::string_view text)
{
    gtk_label_set_text(label, std::string(text).c_str());
    gtk_widget_set_visible(GTK_WIDGET(label), TRUE);
}

void hide_error_label(GtkLabel* label)
{
    gtk_label_set_text(label, "");
    gtk_widget_set_visible(GTK_WIDGET(label), FALSE);
}

GtkWidget* status_page(const StatusPageSpec& spec)
{
    auto* page = adw_status_page_new();
    if (spec.name) gtk_widget_set_name(page, spec.name);
    if (spec.icon) adw_status_page_set_icon_name(ADW_STATUS_PAGE(page), spec.icon);
    if (spec.title) adw_status_page_set_title(ADW_STATUS_PAGE(page), spec.title);
    if (spec.description) adw_status_page_set_description(ADW_STATUS_PAGE(page), spec.description);
    if (spec.child) adw_status_page_set_child(ADW_STATUS_PAGE(page), spec.child);
    return page;
}

GtkWidget* pill_button(const char* text, const char* style, const char* action)
{
    auto* button = gtk_button_new_with_label(text);
    gtk_widget_add_css_class(button, "pill");
    if (style) gtk_widget_add_css_class(button, style);
    gtk_widget_set_halign(button, GTK_ALIGN_CENTER);
    if (action) gtk_actionable_set_action_name(GTK_ACTIONABLE(button), action);
    return button;
}

GtkBox* vertical_box(int spacing)
{
    return GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, spacing));
}

void set_margins(GtkWidget* widget, int top, int end, int bottom, int start)
{
    gtk_widget_set_margin_top(widget, top);
    gtk_widget_set_margin_end(widget, end);
    gtk_widget_set_margin_bottom(widget, bottom);
    gtk_widget_set_margin_start(widget, start);
}

namespace {

constexpr const char* FOCUS_RETURN_KEY = "quendry-focus-return";

bool holds_focus(GtkWidget* widget, GtkWidget* focus)
{
    return focus && (focus == widget || gtk_widget_is_ancestor(focus, widget));
}

} // namespace

void set_input_busy(GtkWidget* input, bool busy)
{
    auto* root = gtk_widget_get_root(input);
    auto* focus = root ? gtk_root_get_focus(root) : nullptr;
    if (busy) {
        if (holds_focus(input, focus)) {
            g_object_set_data(G_OBJECT(input), FOCUS_RETURN_KEY, GINT_TO_POINTER(1));
            gtk_root_set_focus(root, nullptr);
        }
        gtk_widget_set_sensitive(input, FALSE);
        return;
    }
    gtk_widget_set_sensitive(input, TRUE);
    const bool had_focus = g_object_get_data(G_OBJECT(input), FOCUS_RETURN_KEY) != nullptr;
    g_object_set_data(G_OBJECT(input), FOCUS_RETURN_KEY, nullptr);
    if (had_focus && root && !gtk_root_get_focus(root) && gtk_widget_is_drawable(input)) gtk_widget_grab_focus(input);
}

} // namespace quendry::window::ui_glue
