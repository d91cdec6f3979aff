// The Today controller's fetch state. It follows the shared FetchSlot rules
// (counter, generation, loading, status byte) but merges an answer part by
// part: parts that arrived replace theirs, the rest keep what is shown, and
// the fetch counts as loaded only when profile, series and animal arrived.
#pragma once

#include "page/common/fetch_status.hpp"
#include "page/today/request.hpp"
#include "page/today/sections.hpp"
#include "window/page_text.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

namespace quendry::page::today {

using common::FetchStatus;

struct TodayState {
    std::optional<TodayPayload> data {};
    std::shared_ptr<std::atomic<std::uint64_t>> request_counter = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::uint64_t generation = 0;
    bool loading = false;
    bool has_data = false;
    FetchStatus status = FetchStatus::NotLoaded;
};

// Marks the start of a fetch and returns its request number.
std::uint64_t begin_fetch(TodayState& state);
// False when the message is stale and was dropped.
bool apply_fetch_result(TodayState& state, TodayMessage message, const window::page_text::LocalDateTime& wall_now);
// Sign-out: nothing survives and every answer on its way becomes stale.
void reset_state(TodayState& state);

} // namespace quendry::page::today
