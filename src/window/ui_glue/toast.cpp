#include "window/ui_glue/toast.hpp"

#include <string>

namespace quendry::window::ui_glue {

AdwToast* plain_toast(std::string_view title)
{
    auto* toast = adw_toast_new("");
    adw_toast_set_use_markup(toast, FALSE);
    adw_toast_set_title(toast, std::string(title).c_str());
    return toast;
}

void show_toast(AdwToastOverlay* overlay, std::string_view title)
{
    if (overlay) adw_toast_overlay_add_toast(overlay, plain_toast(title));
}

} // namespace quendry::window::ui_glue
