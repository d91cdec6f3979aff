// What every Money tab is showing: the same four content states decide the
// stack child, the refresh notice and whether prompts are offered.
#pragma once

#include "page/common/fetch_status.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace quendry::page::money {

enum class TabState : std::uint8_t {
    Waiting = 0,
    NothingToShow = 1,
    Content = 2,
    Failed = 3,
};

// Failed whatever the data; Waiting without data or before the first
// answer; otherwise whether the data has something to show.
TabState tab_state(common::FetchStatus status, bool has_record, bool shows_something);

// The banner of a failed refresh, prefixed when older data stays on view.
std::optional<std::string> refresh_notice(TabState state, bool record_shown);

} // namespace quendry::page::money
