// The words the Ask page shows for a turn.
#pragma once

#include "page/chat/state.hpp"

#include <optional>
#include <string_view>

namespace quendry::page::chat {

inline constexpr std::string_view USER_CAPTION = "you";
inline constexpr std::string_view ASSISTANT_CAPTION = "quendry";
inline constexpr std::string_view STOPPING_TEXT = "Stopping\u2026";
inline constexpr std::string_view STILL_WRITING_TEXT = "Still writing\u2026";
inline constexpr std::string_view STOP_FAILED_TEXT = "Couldn't stop this. Check your connection and try again.";
inline constexpr std::string_view KEPT_DRAFT_TOAST = "Kept the message you were writing.";
inline constexpr std::string_view COPIED_TOAST = "Copied to clipboard";

// The reply line of an ended turn, or none where the row shows the answer
// itself (Answered) or the failure text (Failed).
std::optional<std::string_view> outcome_line(const TurnOutcome& outcome);

// What follows the question of the turn in flight.
enum class InFlightShows : std::uint8_t { Nothing, Stopping, StillWriting, PartialAnswer };
InFlightShows in_flight_shows(const TurnEntry& turn);

} // namespace quendry::page::chat
