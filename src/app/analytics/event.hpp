// The anonymous "app opened" event: the anonymous id, a fresh session id and
// fixed texts, written compactly with every object's keys in ascending byte
// order.
#pragma once

#include "api/path.hpp"
#include "core/record/codec.hpp"

#include <string>

namespace quendry::app::analytics {

// Declared in ascending byte order of the keys ("$" sorts first).
struct EventProperties {
    bool geoip_disable = true;
    bool process_person_profile = false;
    std::string session_id {};
    std::string analytics_source = "quendry-linux";
    std::string app_version = QUENDRY_VERSION;
    std::string distinct_id {};
    std::string environment = "production";
    std::string platform = "linux";

    static constexpr std::string_view record_name = "EventProperties";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        using P = EventProperties;
        return std::tuple {required("$geoip_disable", &P::geoip_disable),
            required("$process_person_profile", &P::process_person_profile), required("$session_id", &P::session_id),
            required("analytics_source", &P::analytics_source), required("app_version", &P::app_version),
            required("distinct_id", &P::distinct_id), required("environment", &P::environment),
            required("platform", &P::platform)};
    }
};

struct AnalyticsEvent {
    std::string api_key {};
    std::string event = "app opened";
    EventProperties properties {};

    static constexpr std::string_view record_name = "AnalyticsEvent";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {required("api_key", &AnalyticsEvent::api_key), required("event", &AnalyticsEvent::event),
            required("properties", &AnalyticsEvent::properties)};
    }
};

inline constexpr api::PathLiteral EVENT_PATH = "/i/v0/e/";

// A new session id for every event.
AnalyticsEvent build_event(const std::string& token, const std::string& anonymous_id);

// Posts the event to `endpoint_base` + EVENT_PATH with an 8-second limit and
// no redirects; the answer is not looked at. True when an answer came.
bool post_app_opened(const std::string& endpoint_base, const std::string& token, const std::string& anonymous_id);

} // namespace quendry::app::analytics
