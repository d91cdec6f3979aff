/*
 * Implements MemorySearch. Main-thread calls change the query, search and evidence states and
 * start or cancel jobs, and the worker's answers return over two channels that tick drains. Typing
 * only records a pending query with its time, and tick sends it once take_due_query reports its
 * pause as over, whereas Enter and Try again send at once. Each start cancels the previous job of
 * its kind and takes a fresh number from begin_search or begin_evidence_request for the answers to
 * be matched against.
 */
#include "page/understory/memory/search.hpp"

#include "core/main_thread.hpp"

namespace quendry::page::understory::memory {

MemorySearch::MemorySearch(RecallClient client, core::ProvisioningWorker worker, common::CredentialCell credential)
    : client_(std::move(client))
    , worker_(std::move(worker))
    , credential_(std::move(credential))
{
    // Both receivers wake the pump when an answer arrives, so tick drains it promptly.
    auto [search_tx, search_rx] = core::channel::make_channel<MemorySearchMessage>();
    search_sender_ = std::move(search_tx);
    search_results_ = std::move(search_rx);
    auto [evidence_tx, evidence_rx] = core::channel::make_channel<MemoryEvidenceMessage>();
    evidence_sender_ = std::move(evidence_tx);
    evidence_results_ = std::move(evidence_rx);
    search_results_.set_wake(pump_.waker());
    evidence_results_.set_wake(pump_.waker());
}

void MemorySearch::start_pump(const core::Ticker& ticker)
{
    // The predicate lets the pump stop only once no query waits and both channels are quiet.
    pump_.start(ticker, core::channel::PAGE_PUMP_MS, {},
        [this] { return !pending_query_ && search_results_.quiet() && evidence_results_.quiet(); });
}

MemorySearch::~MemorySearch()
{
    shutdown();
}

void MemorySearch::query_changed(std::string text, Instant now)
{
    core::assert_main_thread();
    // The page draws the change at its next tick.
    pump_.wake();
    // Empty text does not wait out a pause: it drops the pending query, cancels the search job and
    // resets the search state.
    if (!text.empty()) {
        pending_query_ = PendingQuery {std::move(text), now};
        return;
    }
    pending_query_.reset();
    cancel_search();
    reset_recall(search_);
}

bool MemorySearch::search_needed(std::string_view text) const
{
    return memory_search_needed(search_, last_query_, text);
}

void MemorySearch::submit(std::string text)
{
    core::assert_main_thread();
    // The page draws the change at its next tick.
    pump_.wake();
    pending_query_.reset();
    start_search(std::move(text));
}

void MemorySearch::retry()
{
    core::assert_main_thread();
    // The page draws the change at its next tick.
    pump_.wake();
    if (last_query_) start_search(*last_query_);
}

std::optional<MemoryHit> MemorySearch::hit_at(int index) const
{
    return memory_hit_at(search_, index);
}

void MemorySearch::open_evidence(std::string ref)
{
    core::assert_main_thread();
    // The page draws the change at its next tick.
    pump_.wake();
    start_evidence(std::move(ref));
}

void MemorySearch::retry_evidence()
{
    core::assert_main_thread();
    // The page draws the change at its next tick.
    pump_.wake();
    if (open_ref_) start_evidence(*open_ref_);
}

void MemorySearch::close_evidence()
{
    core::assert_main_thread();
    // The page draws the change at its next tick.
    pump_.wake();
    cancel_evidence();
    reset_evidence(evidence_);
    open_ref_.reset();
}

TickOutcome MemorySearch::tick(Instant now)
{
    core::assert_main_thread();
    TickOutcome outcome;
    // Answers are applied before the sign-in check, so a sign-out reset also clears results that
    // arrived in this same tick.
    search_results_.drain([&](MemorySearchMessage message) { apply_search_result(search_, std::move(message)); });
    evidence_results_.drain(
        [&](MemoryEvidenceMessage message) { apply_evidence_result(evidence_, std::move(message)); });
    bool held = credential_ && credential_->has_value();
    // Only a change from held to not held counts as sign-out. had_credential_ starts false, so a
    // first tick without a credential reports nothing.
    if (had_credential_ && !held) {
        pending_query_.reset();
        cancel_search();
        reset_recall(search_);
        close_evidence();
        outcome.signed_out = true;
    }
    had_credential_ = held;
    // search_started is false when no query is due or when start_search finds no credential.
    if (auto due = take_due_query(pending_query_, now)) outcome.search_started = start_search(std::move(*due));
    return outcome;
}

void MemorySearch::shutdown()
{
    pump_.stop();
    cancel_search();
    cancel_evidence();
}

bool MemorySearch::start_search(std::string query)
{
    // Without a credential nothing starts, the method returns false and last_query_ keeps its
    // earlier value.
    if (!credential_ || !*credential_) return false;
    cancel_search();
    // The query is recorded before the job starts, so retry repeats it even if the entry's text
    // changes later.
    last_query_ = query;
    auto number = begin_search(search_);
    // The credential is copied out of the cell into the job, which then owns that copy.
    search_job_ = submit_memory_search(worker_, search_sender_, client_, **credential_, std::move(query), number);
    return true;
}

void MemorySearch::start_evidence(std::string ref)
{
    if (!credential_ || !*credential_) return;
    cancel_evidence();
    open_ref_ = ref;
    auto number = begin_evidence_request(evidence_);
    evidence_job_ = submit_memory_evidence(worker_, evidence_sender_, client_, **credential_, std::move(ref), number);
}

void MemorySearch::cancel_search()
{
    search_job_.cancel();
}

void MemorySearch::cancel_evidence()
{
    evidence_job_.cancel();
}

} // namespace quendry::page::understory::memory
