// The Today page's fetch state: the shared FetchSlot, fed through a merge,
// because Today's answer comes part by part: parts that arrived replace
// theirs, the rest keep what is shown, and the fetch counts as loaded only
// when profile, series and animal arrived.
#pragma once

#include "page/common/fetch_slot.hpp"
#include "page/common/page_text.hpp"
#include "page/today/request.hpp"
#include "page/today/sections.hpp"

#include <optional>

namespace quendry::page::today {

using common::FetchStatus;

using TodayState = common::FetchSlot<TodayPayload>;

// Folds one current answer into the data shown; true when it was complete.
bool merge_answer(std::optional<TodayPayload>& data, TodayMessage message, const common::LocalDateTime& wall_now);

} // namespace quendry::page::today
