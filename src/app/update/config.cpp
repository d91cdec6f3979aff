#include "app/update/config.hpp"

#include "app/build_config.h"

namespace quendry::app::update {

std::optional<UpdateConfig> built_in_config()
{
    std::string host = QUENDRY_RELEASE_HOST;
    std::string key = QUENDRY_UPDATE_PUBLIC_KEY;
    if (host.empty() || key.empty()) return std::nullopt;
    return UpdateConfig {"https://" + host + "/releases", key};
}

} // namespace quendry::app::update
