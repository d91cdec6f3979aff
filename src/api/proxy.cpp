/*
 * Picks proxy settings from the environment, preferring the scheme's own variable and falling back
 * to the catch-all one.
 */
#include "api/proxy.hpp"

#include <cstdlib>
#include <optional>

namespace quendry::api {

namespace {

std::optional<std::string> lookup(const char* lower, const char* upper)
{
    // Lower case is tried first, and a variable that is set but empty counts as unset.
    for (const char* name : {lower, upper}) {
        const char* value = std::getenv(name);
        if (value && *value) return std::string(value);
    }
    return std::nullopt;
}

} // namespace

ProxySettings proxy_from_environment(std::string_view scheme)
{
    ProxySettings settings;
    std::optional<std::string> proxy;
    if (scheme == "https")
        proxy = lookup("https_proxy", "HTTPS_PROXY");
    else if (scheme == "http")
        proxy = lookup("http_proxy", "HTTP_PROXY");
    // An unknown scheme skips straight to this fallback.
    if (!proxy) proxy = lookup("all_proxy", "ALL_PROXY");
    if (proxy) settings.proxy = *proxy;
    if (auto no_proxy = lookup("no_proxy", "NO_PROXY")) settings.no_proxy = *no_proxy;
    return settings;
}

} // namespace quendry::api
