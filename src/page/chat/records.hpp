// The records of a conversation turn: what the server says about one turn,
// and the body that starts one.
#pragma once

#include "core/record/codec.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

namespace quendry::page::chat {

struct ChatTurn {
    std::uint64_t id = 0;
    std::string status;
    std::string reply {};
    std::string error {};

    static constexpr std::string_view record_name = "ChatTurn";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {required("id", &ChatTurn::id), required("status", &ChatTurn::status),
            defaulted("reply", &ChatTurn::reply), defaulted("error", &ChatTurn::error)};
    }

    bool operator==(const ChatTurn&) const = default;
};

struct ChatTurnRequest {
    // Exactly as typed: leading and trailing blanks are the person's.
    std::string text;

    static constexpr std::string_view record_name = "ChatTurnRequest";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {required("text", &ChatTurnRequest::text)};
    }
};

// Any other status means the server is still working on the turn.
inline constexpr std::array<std::string_view, 4> TURN_STATUSES {"done", "failed", "expired", "cancelled"};

constexpr bool is_final_status(std::string_view status)
{
    for (auto final_status : TURN_STATUSES)
        if (status == final_status) return true;
    return false;
}

} // namespace quendry::page::chat
