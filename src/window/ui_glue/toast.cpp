#include "window/ui_glue/toast.hpp"

#include <string>

namespace quendry::window::ui_glue {

namespace {

// Wide enough for a short sentence on one line; a longer one (a server's
// reason, a path) wraps instead of ending in an ellipsis.
constexpr int TOAST_LINE_CHARS = 60;

} // namespace

AdwToast* plain_toast(std::string_view title)
{
    const std::string text(title);
    auto* toast = adw_toast_new("");
    adw_toast_set_use_markup(toast, FALSE);
    // A custom title replaces the plain one, so the label is the only place
    // the text lives; toast_text reads it back.
    auto* label = GTK_LABEL(gtk_label_new(nullptr));
    gtk_label_set_use_markup(label, FALSE);
    gtk_label_set_text(label, text.c_str());
    gtk_label_set_wrap(label, TRUE);
    gtk_label_set_wrap_mode(label, PANGO_WRAP_WORD_CHAR);
    gtk_label_set_max_width_chars(label, TOAST_LINE_CHARS);
    gtk_label_set_xalign(label, 0.0F);
    gtk_widget_add_css_class(GTK_WIDGET(label), "heading");
    adw_toast_set_custom_title(toast, GTK_WIDGET(label));
    return toast;
}

std::string toast_text(AdwToast* toast)
{
    auto* custom = toast ? adw_toast_get_custom_title(toast) : nullptr;
    if (custom && GTK_IS_LABEL(custom)) return gtk_label_get_text(GTK_LABEL(custom));
    const char* title = toast ? adw_toast_get_title(toast) : nullptr;
    return title ? title : "";
}

void show_toast(AdwToastOverlay* overlay, std::string_view title)
{
    if (overlay) adw_toast_overlay_add_toast(overlay, plain_toast(title));
}

} // namespace quendry::window::ui_glue
