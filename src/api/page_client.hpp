// What every page's requests go through: the checked API address and one
// HTTP client with the page's time-out. Pages copy it into their jobs.
#pragma once

#include "api/http_client.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace quendry::api {

struct PageClient {
    std::string base_url;
    HttpClient http;
};

// None when the address is not an http(s) address.
inline std::optional<PageClient> new_page_client(std::string_view base_url, std::chrono::seconds timeout)
{
    if (!base_url.starts_with("http://") && !base_url.starts_with("https://")) return std::nullopt;
    return PageClient {std::string(base_url), build_http_client(timeout)};
}

} // namespace quendry::api
