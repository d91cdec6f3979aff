/*
 * Names each app destination; a value outside the enum falls back to "today".
 */
#include "window/action_tables.hpp"

namespace quendry::window {

std::string_view target_name(AppTarget target)
{
    switch (target) {
    case AppTarget::Settings:
        return "settings";
    case AppTarget::Today:
        return "today";
    }
    return "today";
}

} // namespace quendry::window
