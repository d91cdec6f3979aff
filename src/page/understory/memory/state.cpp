/*
 * Keeps the memory search and the "Saved memory" page in step with their background requests by
 * numbering each request from a shared atomic counter. A begin call marks the state as loading,
 * bumps the render generation and returns the next number. The apply call accepts a message only
 * when its number still equals the counter, so any later begin or reset turns older replies stale.
 * The view and lookup functions read the held outcome without changing it, and take_due_query
 * hands over a typed query once the debounce pause has passed.
 */
#include "page/understory/memory/state.hpp"

namespace quendry::page::understory::memory {

namespace {

using Kind = api::PageClientError::Kind;

std::uint64_t next_number(const Counter& counter)
{
    // fetch_add returns the old value, so adding 1 gives the value now stored. From a counter at 0
    // the first request gets 1, which is what the apply functions later load and compare.
    return counter->fetch_add(1) + 1;
}

} // namespace

std::uint64_t begin_search(RecallState& state)
{
    state.loading = true;
    ++state.render_generation;
    return next_number(state.request_counter);
}

bool apply_search_result(RecallState& state, MemorySearchMessage message)
{
    // A later begin_search or reset_recall has moved the counter on, so only the newest request's
    // message is applied.
    if (message.request != state.request_counter->load()) return false;
    state.loading = false;
    // A signed-out error clears the held outcome back to Idle instead of showing a failure.
    if (!message.outcome && message.outcome.error().kind == Kind::SignedOut) {
        state.result.reset();
    } else {
        state.result = std::move(message.outcome);
    }
    ++state.render_generation;
    return true;
}

void reset_recall(RecallState& state)
{
    state.loading = false;
    state.result.reset();
    ++state.render_generation;
    // Advancing the counter without handing the number out leaves no request holding the current
    // value, so any reply still in flight fails the check in apply_search_result.
    state.request_counter->fetch_add(1);
}

RecallView recall_view_state(const RecallState& state)
{
    if (state.loading) return {.kind = RecallViewKind::Searching};
    if (!state.result) return {.kind = RecallViewKind::Idle};
    if (!*state.result) {
        // A rate-limit error gets its own view; every other error kind shows as Failed.
        auto kind = state.result->error().kind == Kind::RateLimited ? RecallViewKind::TooMany : RecallViewKind::Failed;
        return {.kind = kind};
    }
    const auto& answer = **state.result;
    if (answer.hits.empty()) return {.kind = RecallViewKind::NoMatches};
    return {.kind = RecallViewKind::Results,
        .hits = answer.hits,
        .searched = answer.searched,
        .results_truncated = answer.results_truncated};
}

bool memory_search_needed(const RecallState& state, const std::optional<std::string>& last_query, std::string_view text)
{
    // Matches count as listed only when not loading and the held outcome is a success with at
    // least one hit.
    bool listed = !state.loading && state.result && *state.result && !(*state.result)->hits.empty();
    return !(listed && last_query && *last_query == text);
}

std::optional<MemoryHit> memory_hit_at(const RecallState& state, int index)
{
    if (state.loading || !state.result || !*state.result) return std::nullopt;
    const auto& hits = (*state.result)->hits;
    // For example, index -3 reads row 0, and an index at or past hits.size() gives none.
    auto row = static_cast<std::size_t>(index < 0 ? 0 : index);
    if (row >= hits.size()) return std::nullopt;
    return hits[row];
}

std::optional<std::string> take_due_query(std::optional<PendingQuery>& pending, Instant now)
{
    if (!pending) return std::nullopt;
    // For example, a query typed at t and checked at t+300ms has waited 300ms, less than the 400ms
    // pause, so nothing is taken and pending stays.
    auto waited = now > pending->typed_at ? now - pending->typed_at : Instant::duration::zero();
    if (waited < DEBOUNCE) return std::nullopt;
    auto text = std::move(pending->text);
    pending.reset();
    return text;
}

std::uint64_t begin_evidence_request(EvidenceState& state)
{
    // Clearing the held memory here keeps it absent in every status but Loaded.
    state.memory.reset();
    state.status = EvidenceStatus::Loading;
    ++state.render_generation;
    return next_number(state.request_counter);
}

bool apply_evidence_result(EvidenceState& state, MemoryEvidenceMessage message)
{
    if (message.request != state.request_counter->load()) return false;
    if (message.outcome) {
        state.status = EvidenceStatus::Loaded;
        state.memory = std::move(*message.outcome);
    } else {
        // NotFound maps to Gone, which offers no retry on the page; every other error maps to
        // Failed.
        state.status = message.outcome.error().kind == Kind::NotFound ? EvidenceStatus::Gone : EvidenceStatus::Failed;
        state.memory.reset();
    }
    ++state.render_generation;
    return true;
}

void reset_evidence(EvidenceState& state)
{
    state.status = EvidenceStatus::Idle;
    state.memory.reset();
    ++state.render_generation;
    state.request_counter->fetch_add(1);
}

} // namespace quendry::page::understory::memory
