#pragma once

#include <optional>
#include <string_view>

namespace quendry::account::auth::delivery {

inline constexpr std::string_view LOCAL_DELIVERY_NOTE
    = "No code will arrive by iMessage unless this computer runs the development line. The default ./dev.sh prints "
      "the code in its terminal instead.";

// The code step's note when the API base URL points at this computer; none
// otherwise, and none when the configured address was refused.
std::optional<std::string_view> local_delivery_note(std::optional<std::string_view> api_base_url);

} // namespace quendry::account::auth::delivery
