// The error of a page client. Every page client has Network, SignedOut (401),
// Api and Malformed; some single out further statuses, as their rules say.
#pragma once

#include <cstdint>
#include <string>

namespace quendry::api {

struct PageClientError {
    enum class Kind : std::uint8_t {
        Network,
        SignedOut,
        Api,
        Malformed,
        Unprocessable, // 422, with the detail
        RateLimited, // 429, with the detail (none for memory recall)
        NotFound, // 404
        Conflict, // 409, with the detail
        AiDeclined, // 403 whose detail is exactly "ai_declined"
        Unavailable, // a missing section of an answer, with its name
    };

    Kind kind = Kind::Network;
    std::uint16_t status = 0; // Api only
    // The failure's description (Network, Malformed), the detail (Api,
    // Unprocessable, RateLimited, Conflict) or the section name (Unavailable).
    std::string text;

    static PageClientError network(std::string description) { return {Kind::Network, 0, std::move(description)}; }
    static PageClientError signed_out() { return {Kind::SignedOut, 0, {}}; }
    static PageClientError api(std::uint16_t status, std::string detail)
    {
        return {Kind::Api, status, std::move(detail)};
    }
    static PageClientError malformed(std::string description) { return {Kind::Malformed, 0, std::move(description)}; }
    static PageClientError unavailable(std::string section) { return {Kind::Unavailable, 0, std::move(section)}; }

    bool operator==(const PageClientError&) const = default;
};

// Which statuses a page client singles out before the 2xx and Api cases.
struct StatusRules {
    bool not_found = false; // 404
    bool conflict = false; // 409
    bool unprocessable = false; // 422
    bool rate_limited = false; // 429
    bool ai_declined = false; // 403 "ai_declined"
    // The memory-recall client reads the error body of every failed answer
    // before it classifies, even where it then drops it.
    bool read_body_first = false;
};

inline constexpr StatusRules PLAIN_RULES {};
inline constexpr StatusRules TODAY_RULES {.unprocessable = true};
inline constexpr StatusRules CALENDAR_RULES {.unprocessable = true};
inline constexpr StatusRules METRIC_RULES {.unprocessable = true};
inline constexpr StatusRules PLACES_RULES {.rate_limited = true};
inline constexpr StatusRules RECALL_RULES {.not_found = true, .rate_limited = true, .read_body_first = true};
inline constexpr StatusRules CHAT_RULES {
    .conflict = true, .unprocessable = true, .rate_limited = true, .ai_declined = true};

} // namespace quendry::api
