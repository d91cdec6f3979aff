// The Calendar page's fetch state and the view state a render derives from
// it. The slot's key is the set of calendars switched off on this page: it
// lives only as long as the sign-in, and a new answer forgets the keys of
// calendars it no longer lists.
#pragma once

#include "page/calendar/records.hpp"
#include "page/common/fetch_slot.hpp"
#include "page/common/fetch_status.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace quendry::page::calendar {

using common::FetchStatus;
using AgendaState = common::FetchSlot<Window, HiddenSet>;

// The key removed when present, added when not.
HiddenSet toggled(HiddenSet hidden, std::string_view key);
// Only the keys the new answer still lists.
HiddenSet pruned(const HiddenSet& hidden, const Window& window);
// True without a window; otherwise whether some linked calendar is visible.
bool any_calendar_visible(const std::optional<Window>& window, const HiddenSet& hidden);

enum class AgendaView : std::uint8_t { Placeholder, NoCalendars, AllHidden, Quiet, Events, Failed };

AgendaView agenda_view(FetchStatus status, const std::optional<Window>& window, bool any_visible);

} // namespace quendry::page::calendar
