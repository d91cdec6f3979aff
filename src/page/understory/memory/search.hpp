// The memory search behind the memory tab, without its widgets: the query
// waiting out its pause, the search and evidence states with their request
// numbers, the jobs in flight on a worker of its own, and the reactions to
// typing, Enter, "Try again", opening a match, leaving it and sign-out.
// Main thread only; the widgets' controller draws what it holds.
#pragma once

#include "core/channel_pump.hpp"
#include "core/job/handle.hpp"
#include "core/ticker.hpp"
#include "core/worker.hpp"
#include "page/common/credential.hpp"
#include "page/understory/memory/request.hpp"
#include "page/understory/memory/state.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace quendry::page::understory::memory {

struct TickOutcome {
    // A credential held at the previous tick is gone: the evidence page
    // must be left.
    bool signed_out = false;
    bool search_started = false;
};

class MemorySearch {
public:
    MemorySearch(RecallClient client, core::ProvisioningWorker worker, common::CredentialCell credential);
    ~MemorySearch();
    MemorySearch(const MemorySearch&) = delete;
    MemorySearch& operator=(const MemorySearch&) = delete;

    // Every change of the entry's text, untrimmed.
    void query_changed(std::string text, Instant now);
    // Enter: false only when this text's matches are already listed.
    bool search_needed(std::string_view text) const;
    // Enter on a text that needs a search: sends it at once.
    void submit(std::string text);
    // "Try again" under the list: the last started query, whatever the
    // entry shows now.
    void retry();
    std::optional<MemoryHit> hit_at(int index) const;

    void open_evidence(std::string ref);
    void retry_evidence();
    // Leaving the "Saved memory" page.
    void close_evidence();

    // Applies the answers that arrived, follows the sign-in and sends the
    // query whose pause is over.
    TickOutcome tick(Instant now);
    void shutdown();

    // The search's own pump does nothing itself: it stays on the main loop
    // while a query waits out its pause, a job is out or an answer waits,
    // so that the page's pump, which follows it, ticks the search.
    void start_pump(const core::Ticker& ticker);
    core::channel::Pump& pump() { return pump_; }

    const RecallState& search() const { return search_; }
    const EvidenceState& evidence() const { return evidence_; }
    const std::optional<PendingQuery>& pending_query() const { return pending_query_; }
    const std::optional<std::string>& last_query() const { return last_query_; }
    const std::optional<std::string>& open_ref() const { return open_ref_; }

private:
    bool start_search(std::string query);
    void start_evidence(std::string ref);
    void cancel_search();
    void cancel_evidence();

    RecallClient client_;
    core::ProvisioningWorker worker_;
    common::CredentialCell credential_;
    core::channel::Sender<MemorySearchMessage> search_sender_;
    core::channel::Receiver<MemorySearchMessage> search_results_;
    core::channel::Sender<MemoryEvidenceMessage> evidence_sender_;
    core::channel::Receiver<MemoryEvidenceMessage> evidence_results_;
    RecallState search_;
    EvidenceState evidence_;
    std::optional<PendingQuery> pending_query_;
    std::optional<std::string> last_query_;
    std::optional<std::string> open_ref_;
    core::job::JobHandle search_job_;
    core::job::JobHandle evidence_job_;
    core::channel::Pump pump_;
    bool had_credential_ = false;
};

} // namespace quendry::page::understory::memory
