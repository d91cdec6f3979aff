/*
 * Picks the words a turn row shows: outcome_line gives the line under an ended turn from its
 * outcome kind, and in_flight_shows chooses what follows the question of the turn in flight from
 * its stop state, status and reply.
 */
#include "page/chat/texts.hpp"

namespace quendry::page::chat {

std::optional<std::string_view> outcome_line(const TurnOutcome& outcome)
{
    switch (outcome.kind) {
    case OutcomeKind::Answered:
    case OutcomeKind::Failed:
        return std::nullopt;
    case OutcomeKind::Expired:
        return "quendry is still thinking. This answer will be waiting on your phone and in the browser.";
    case OutcomeKind::Cancelled:
        return "You stopped this.";
    case OutcomeKind::Pending:
        // Only the newest gave-up turn invites a check back; older ones say waiting stopped.
        return outcome.is_last ? "Still working \u2014 check back in a moment." : "Stopped waiting for this answer.";
    case OutcomeKind::NoLongerAvailable:
        return "This answer is no longer available here.";
    }
    return std::nullopt;
}

InFlightShows in_flight_shows(const TurnEntry& turn)
{
    // A pending stop outranks any status or partial reply; a failed stop shows the turn as usual.
    if (turn.stop == StopState::Requested || turn.stop == StopState::Stopping) return InFlightShows::Stopping;
    // No status yet means the create request has not answered.
    if (turn.status.empty()) return InFlightShows::Nothing;
    return turn.reply.empty() ? InFlightShows::StillWriting : InFlightShows::PartialAnswer;
}

} // namespace quendry::page::chat
