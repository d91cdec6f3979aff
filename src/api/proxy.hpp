#pragma once

#include <string>
#include <string_view>

namespace quendry::api {

struct ProxySettings {
    std::string proxy; // empty: connect directly
    std::string no_proxy; // hosts that bypass the proxy
};

// From HTTP_PROXY, HTTPS_PROXY, ALL_PROXY and NO_PROXY (either case; the
// lower-case name wins when both are set). The HTTP library ignores an
// upper-case HTTP_PROXY on its own, so the choice is made here.
ProxySettings proxy_from_environment(std::string_view scheme);

} // namespace quendry::api
