// The memory search's states: the search outcome behind the list, the
// memory behind the "Saved memory" page, the query waiting out its pause,
// and the view each one gives. Main thread only; jobs see just the numbers.
#pragma once

#include "page/understory/memory/request.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendry::page::understory::memory {

using Instant = std::chrono::steady_clock::time_point;
using Counter = std::shared_ptr<std::atomic<std::uint64_t>>;
using SearchOutcome = std::expected<SearchResponse, api::PageClientError>;

// The pause after the last keystroke before a query is sent.
inline constexpr std::chrono::milliseconds DEBOUNCE {400};

struct RecallState {
    std::optional<SearchOutcome> result {};
    Counter request_counter = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::uint64_t render_generation = 0;
    bool loading = false;
};

enum class EvidenceStatus : std::uint8_t { Idle, Loading, Loaded, Gone, Failed };

struct EvidenceState {
    EvidenceStatus status = EvidenceStatus::Idle;
    // Held only while Loaded.
    std::optional<MemoryEvidence> memory {};
    Counter request_counter = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::uint64_t render_generation = 0;
};

enum class RecallViewKind : std::uint8_t { Idle, Searching, Results, NoMatches, TooMany, Failed };

struct RecallView {
    RecallViewKind kind = RecallViewKind::Idle;
    // Results only.
    std::vector<MemoryHit> hits {};
    std::int64_t searched = 0;
    bool results_truncated = false;

    bool operator==(const RecallView&) const = default;
};

struct PendingQuery {
    std::string text;
    Instant typed_at;
};

// Returns the number to send with the search.
std::uint64_t begin_search(RecallState& state);
// False for a stale number; a sign-out clears the list, anything else
// replaces what was shown (earlier matches do not outlive a failure).
bool apply_search_result(RecallState& state, MemorySearchMessage message);
// Back to the idle explanation; a search in flight arrives stale.
void reset_recall(RecallState& state);
RecallView recall_view_state(const RecallState& state);

// Enter sends nothing only when the same text's matches are listed.
bool memory_search_needed(
    const RecallState& state, const std::optional<std::string>& last_query, std::string_view text);
// A copy of the hit at a row, when matches are listed; a negative index
// counts as the first row.
std::optional<MemoryHit> memory_hit_at(const RecallState& state, int index);

// The query whose pause is over, taken out of `pending`; a clock that went
// backwards counts as no time passed.
std::optional<std::string> take_due_query(std::optional<PendingQuery>& pending, Instant now);

std::uint64_t begin_evidence_request(EvidenceState& state);
bool apply_evidence_result(EvidenceState& state, MemoryEvidenceMessage message);
void reset_evidence(EvidenceState& state);

} // namespace quendry::page::understory::memory
