#include "window/ui_glue/weak.hpp"

#include <string>

namespace quendry::window::ui_glue {

void log_failed_upgrade(const char* capture_name)
{
    std::string text = "Failed to upgrade `";
    text += capture_name;
    text += '`';
    g_log(WEAK_LOG_DOMAIN, G_LOG_LEVEL_DEBUG, "%s", text.c_str());
}

} // namespace quendry::window::ui_glue
