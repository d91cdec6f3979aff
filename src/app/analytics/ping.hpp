// The one anonymous event of a run: started at start-up or when the person
// switches analytics on, whichever comes first, on a short-lived thread
// named "anonymous-activity". A process-wide flag lets it start only once.
#pragma once

#include <atomic>
#include <optional>
#include <string>

namespace quendry::app::analytics {

inline constexpr const char* PING_THREAD_NAME = "anonymous-activity";
inline constexpr const char* TOKEN_VARIABLE = "QUENDRY_POSTHOG_PROJECT_TOKEN";
inline constexpr const char* PROJECT_TOKEN_PREFIX = "phc_";

// The variable's value when set (empty included), else the built-in token;
// none unless it begins with the project-token prefix.
std::optional<std::string> project_token();
bool is_configured();

// "https://" + the built-in analytics host; none when the build has none.
std::optional<std::string> built_in_endpoint();

enum class PingStart { NotConfigured, NotAllowed, AlreadySent, Started, NoThread };

// Starts the event thread when a token exists, the choice allows it and
// nothing was started in this process. Returns at once.
PingStart start_activity_ping();

// The same towards `endpoint_base` with the given sent flag.
PingStart start_activity_ping_with(const std::optional<std::string>& endpoint_base, std::atomic<bool>& sent);

// The thread's body: sends only when the choice still allows it. True when
// the event was posted and answered.
bool send_if_still_allowed(const std::string& endpoint_base, const std::string& token, const std::string& anonymous_id);

} // namespace quendry::app::analytics
