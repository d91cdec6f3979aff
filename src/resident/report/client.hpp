// The resident reports' client: the API base URL and one HTTP client with a
// 3-second time-out (opened, incident and zone reports).
#pragma once

#include "api/http_client.hpp"

#include <string>
#include <string_view>

namespace quendry::resident::report {

struct ReportClient {
    std::string base_url;
    api::HttpClient http;
};

ReportClient new_client(std::string_view base_url);

} // namespace quendry::resident::report
