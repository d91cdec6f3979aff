// The questions the Calendar page offers for the Ask page, built from the
// visible events of the held window; this computer's own events never count.
#pragma once

#include "core/rfc3339.hpp"
#include "page/calendar/records.hpp"
#include "page/calendar/state.hpp"
#include "page/common/prompt.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quendry::page::calendar {

// (date text, event) for every visible event the agenda can place.
using PlacedEvent = std::pair<std::string, const Event*>;
std::vector<PlacedEvent> placed_events(const Window& window, const HiddenSet& hidden);

std::optional<std::string> next_event_prompt(
    const std::vector<PlacedEvent>& placed, std::string_view today, core::UtcInstant now);
std::optional<std::string> today_load_prompt(const std::vector<PlacedEvent>& placed, std::string_view today);
std::optional<std::string> fullest_day_prompt(const std::vector<PlacedEvent>& placed, std::string_view today);

std::vector<common::Prompt> ask_prompts(
    AgendaView view, const Window& window, const HiddenSet& hidden, core::UtcInstant now);

} // namespace quendry::page::calendar
