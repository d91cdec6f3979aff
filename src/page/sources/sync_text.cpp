/*
 * Turns a sync answer, or the error in its place, into the one-line toast text.
 */
#include "page/sources/sync_text.hpp"

#include <format>

namespace quendry::page::sources {

std::string sync_caption(const SyncOut& out)
{
    if (!out.queued.empty()) {
        auto n = out.queued_accounts;
        // The count is queued_accounts, not the size of queued: e.g. one queued provider with
        // three accounts reads "Fetching 3 sources now."
        return n == 1 ? "Fetching 1 source now." : std::format("Fetching {} sources now.", n);
    }
    if (!out.push.empty()) return "Nothing to fetch — your linked sources push to us.";
    return "Nothing linked yet.";
}

std::string sync_result_text(const SyncOutcome& outcome)
{
    if (outcome) return sync_caption(*outcome);
    using Kind = api::PageClientError::Kind;
    switch (outcome.error().kind) {
    case Kind::Network:
        return "Couldn't reach the server.";
    case Kind::SignedOut:
        return "This device is no longer signed in.";
    case Kind::Api:
        return outcome.error().text;
    // Any other error kind reads as an unreadable response.
    default:
        break;
    }
    return "The server's response could not be understood.";
}

} // namespace quendry::page::sources
