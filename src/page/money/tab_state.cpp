/*
 * Maps a fetch status and the presence of data to one of four tab states. It gives the
 * failed-refresh banner only in the Failed state.
 */
#include "page/money/tab_state.hpp"

#include "page/common/page_text.hpp"

namespace quendry::page::money {

using common::FetchStatus;

TabState tab_state(FetchStatus status, bool has_record, bool shows_something)
{
    // Failed is checked first, so it wins even when a record is present.
    if (status == FetchStatus::Failed) return TabState::Failed;
    if (status == FetchStatus::NotLoaded || !has_record) return TabState::Waiting;
    return shows_something ? TabState::Content : TabState::NothingToShow;
}

std::optional<std::string> refresh_notice(TabState state, bool record_shown)
{
    if (state != TabState::Failed) return std::nullopt;
    return common::refresh_failed_notice(common::LoadState::Failed, record_shown);
}

} // namespace quendry::page::money
