// The part of a transfer every request shares: the URL taken as is, the
// built-in roots as the only trust, the proxy from the environment, the
// bearer header and the method. Callers add their own time-outs and body
// handling.
#pragma once

#include "api/proxy.hpp"
#include "api/request.hpp"
#include "api/sensitive_text.hpp"

#include <curl/curl.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quendry::api {

struct CurlUrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};

// Owns everything curl points into, so it must not move once prepared.
struct EasyRequest {
    std::unique_ptr<CURLU, CurlUrlDeleter> url;
    std::unique_ptr<CURL, EasyDeleter> easy;
    std::array<char, CURL_ERROR_SIZE> error {};
    // Header nodes built by hand over our own buffers, so the credential's
    // bytes can be zeroed when the transfer ends (curl_slist_append copies
    // would be freed without).
    SensitiveText auth_line;
    std::string type_line;
    std::array<curl_slist, 3> nodes {};
    ProxySettings proxy;
};

// An error text when the URL does not parse or curl cannot start.
std::optional<std::string> prepare_easy(EasyRequest& e, const Request& request);

std::string describe_failure(CURLcode code, const EasyRequest& e);

// What one header line handed over by curl says about the response. Curl
// passes every response's header block, interim ones (100 Continue) and
// those of a proxy's CONNECT included, so the status is the last one seen
// and the headers end only at a blank line after a final status.
struct HeaderProgress {
    std::uint16_t status = 0;
    bool headers_done = false;
};
void read_header_line(std::string_view line, HeaderProgress& progress);

} // namespace quendry::api
