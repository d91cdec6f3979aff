#include "app/action_tables.hpp"

namespace quendry::app {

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

} // namespace quendry::app
