#include "core/weak.hpp"

#include <string>

namespace quendry::core {

void log_failed_upgrade(const char* capture_name)
{
    std::string text = "Failed to upgrade `";
    text += capture_name;
    text += '`';
    g_log(WEAK_LOG_DOMAIN, G_LOG_LEVEL_DEBUG, "%s", text.c_str());
}

} // namespace quendry::core
