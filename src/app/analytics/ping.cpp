#include "app/analytics/ping.hpp"

#include "app/analytics/choice.hpp"
#include "app/analytics/event.hpp"
#include "app/build_config.h"
#include "core/thread_name.hpp"

#include <glib.h>

#include <system_error>
#include <thread>

namespace quendry::app::analytics {

namespace {

std::atomic<bool> g_sent {false};

} // namespace

std::optional<std::string> project_token()
{
    std::string token = QUENDRY_ANALYTICS_TOKEN;
    // A value that is not text is passed over like an unset one.
    if (const char* value = g_getenv(TOKEN_VARIABLE); value && g_utf8_validate(value, -1, nullptr)) token = value;
    if (!token.starts_with(PROJECT_TOKEN_PREFIX)) return std::nullopt;
    return token;
}

bool is_configured()
{
    return project_token().has_value();
}

std::optional<std::string> built_in_endpoint()
{
    std::string host = QUENDRY_ANALYTICS_HOST;
    if (host.empty()) return std::nullopt;
    return "https://" + host;
}

bool send_if_still_allowed(const std::string& endpoint_base, const std::string& token, const std::string& anonymous_id)
{
    if (!load_choice().allowed) return false;
    return post_app_opened(endpoint_base, token, anonymous_id);
}

PingStart start_activity_ping_with(const std::optional<std::string>& endpoint_base, std::atomic<bool>& sent)
{
    auto token = project_token();
    if (!token || !endpoint_base) return PingStart::NotConfigured;
    auto choice = load_choice();
    if (!choice.allowed || choice.anonymous_id.empty()) return PingStart::NotAllowed;
    if (sent.exchange(true)) return PingStart::AlreadySent;
    try {
        std::thread([endpoint = *endpoint_base, token = std::move(*token), id = std::move(choice.anonymous_id)] {
            core::set_thread_name(PING_THREAD_NAME);
            send_if_still_allowed(endpoint, token, id);
        }).detach();
    } catch (const std::system_error&) {
        // The flag stays set: no second try in this run.
        return PingStart::NoThread;
    }
    return PingStart::Started;
}

PingStart start_activity_ping()
{
    return start_activity_ping_with(built_in_endpoint(), g_sent);
}

} // namespace quendry::app::analytics
