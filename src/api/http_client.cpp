#include "api/http_client.hpp"

#include "api/ca_bundle.hpp"
#include "core/fatal.hpp"

#include <curl/curl.h>

#include <mutex>

namespace quendry::api {

namespace {

constexpr const char* CLIENT_MUST_BUILD = "an HTTP client configured with nothing but a time-out must build";

} // namespace

HttpClient build_http_client(std::chrono::seconds timeout)
{
    // Controllers build their clients with the window, before its first
    // frame; the library's own start (TLS among it) waits for the first
    // request, which runs on a worker.
    if (builtin_roots().empty()) core::fatal(CLIENT_MUST_BUILD);
    return HttpClient(timeout);
}

void start_http_library()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) core::fatal(CLIENT_MUST_BUILD);
    });
}

} // namespace quendry::api
