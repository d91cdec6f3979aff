#include "api/http_client.hpp"

#include "api/ca_bundle.hpp"
#include "core/fatal.hpp"

#include <curl/curl.h>

#include <mutex>

namespace quendry::api {

HttpClient build_http_client(std::chrono::seconds timeout)
{
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK && !builtin_roots().empty(); });
    if (!ready) core::fatal("an HTTP client configured with nothing but a time-out must build");
    return HttpClient(timeout);
}

} // namespace quendry::api
