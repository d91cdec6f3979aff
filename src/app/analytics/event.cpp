#include "app/analytics/event.hpp"

#include "api/request.hpp"
#include "api/transport.hpp"
#include "core/gobj.hpp"

namespace quendry::app::analytics {

AnalyticsEvent build_event(const std::string& token, const std::string& anonymous_id)
{
    AnalyticsEvent event {.api_key = token};
    event.properties.session_id = core::gobj::GStr(g_uuid_string_random()).str();
    event.properties.distinct_id = anonymous_id;
    return event;
}

bool post_app_opened(const std::string& endpoint_base, const std::string& token, const std::string& anonymous_id)
{
    auto client = api::build_http_client(std::chrono::seconds(8));
    auto request = api::with_json_body(api::make_request(api::Method::Post, endpoint_base, EVENT_PATH),
        core::record::encode_compact(build_event(token, anonymous_id)));
    return api::send(client, request, core::CancelToken(), [](std::uint16_t) { return false; }).has_value();
}

} // namespace quendry::app::analytics
