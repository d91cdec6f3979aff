#include "resident/report/client.hpp"

namespace quendry::resident::report {

ReportClient new_client(std::string_view base_url)
{
    return ReportClient {std::string(base_url), api::build_http_client(std::chrono::seconds(3))};
}

} // namespace quendry::resident::report
