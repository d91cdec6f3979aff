/*
 * Moves the local copy to a folder the person chooses. on_copy_folder_chosen turns the chooser's
 * outcome into either a toast or a start_relocation call. start_relocation commits a plan at once
 * when it has no generation. Otherwise it stages the move on the worker and marks the controller
 * busy and moving. handle_move_staged undoes an answer whose serial no longer matches held_job and
 * commits the rest. Every staging or commit failure undoes the staged copy before its toast.
 */
#include "core/job/submit.hpp"
#include "core/main_thread.hpp"
#include "localdata/export/copy/open.hpp"
#include "localdata/export/copy/relocate/commit.hpp"
#include "localdata/export/copy/relocate/disk.hpp"
#include "localdata/export/copy/relocate/stage.hpp"
#include "window/settings/privacy/controller.hpp"
#include "window/settings/privacy/folder_dialogs.hpp"

#include <cstdlib>

namespace quendry::window::settings::privacy {

using relocate::RelocateFailure;

namespace {

std::optional<std::filesystem::path> initial_folder(const PrivacyController& privacy)
{
    // Requires namespace_ to be set; both callers return earlier when it is not.
    auto copy = export_::copy::open_copy(privacy.dirs, *privacy.namespace_);
    if (copy.place.chosen) {
        auto parent = copy.place.folder.parent_path();
        // For a chosen folder the chooser opens in its parent, e.g. /data/Quendry opens in /data.
        // A root, whose parent is itself, falls through to HOME.
        if (!parent.empty() && parent != copy.place.folder) return parent;
    }
    if (const char* home = std::getenv("HOME")) return std::filesystem::path(home);
    return std::nullopt;
}

relocate::MoveTicket ticket_now(const PrivacyController& privacy)
{
    // A watch on both counters as they stand now; the staged result carries it back so a change in
    // between can be noticed.
    return {export_::CounterWatch::of(privacy.request_counter), export_::CounterWatch::of(privacy.sign_in_counter)};
}

void undo(const PrivacyController& privacy, const relocate::RelocationPlan& plan)
{
    // Not shown: a staged copy that stays is swept on a later visit.
    (void)relocate::undo_staged_move(privacy.dirs, *privacy.namespace_, plan);
}

// The commit switched the copy over and only clearing the old folder failed.
bool switched_over(const PrivacyController& privacy, const relocate::RelocationPlan& plan)
{
    auto record = storage::local_data_entry_str(privacy.dirs.config_dir, *privacy.namespace_);
    // A match means the saved record already names the plan's target folder.
    return record.location == relocate::place_location_text(plan.to);
}

void finish_commit(PrivacyController& privacy, const relocate::RelocationPlan& plan, RelocateFailure committed)
{
    // Changed always undoes. Any other failure counts as a partial move when the record already
    // names the new place, since the copy then lives there and only the old folder kept files.
    if (committed == RelocateFailure::Done) {
        toast(privacy, "Moved your local copy.");
    } else if (committed == RelocateFailure::Changed) {
        undo(privacy, plan);
        relocation_failure_toast(privacy, committed);
    } else if (switched_over(privacy, plan)) {
        toast(privacy, "Moved your local copy, but some files were left in the old folder.", plan.from.folder);
    } else {
        undo(privacy, plan);
        relocation_failure_toast(privacy, committed);
    }
}

} // namespace

void choose_copy_folder(const PrivacyRef& privacy)
{
    core::assert_main_thread();
    if (!privacy->namespace_) return;
    auto window = privacy->window.upgrade();
    FolderRequest request {.title = "Choose a folder for your local copy",
        .accept_label = "Use this folder",
        .initial_folder = initial_folder(*privacy)};
    std::weak_ptr<PrivacyController> weak = privacy;
    select_folder(window ? GTK_WINDOW(window.get()) : nullptr, request, [weak](FolderChoice choice) {
        if (auto p = weak.lock()) on_copy_folder_chosen(*p, choice);
    });
}

void on_copy_folder_chosen(PrivacyController& privacy, const FolderChoice& choice)
{
    core::assert_main_thread();
    if (std::holds_alternative<ChooserDismissed>(choice)) return;
    if (std::holds_alternative<ChooserFailed>(choice)) {
        toast(privacy, "Couldn't open the folder chooser.");
        return;
    }
    if (std::holds_alternative<ChosenRemote>(choice)) {
        toast(privacy, "Choose a folder on this computer.");
        return;
    }
    start_relocation(privacy, std::get<std::filesystem::path>(choice));
}

void start_relocation(PrivacyController& privacy, const std::optional<std::filesystem::path>& folder)
{
    core::assert_main_thread();
    if (privacy.busy || !privacy.namespace_) return;
    auto prepared = relocate::prepare_relocation_target(privacy.dirs, *privacy.namespace_, folder);
    using Kind = relocate::PrepareOutcome::Kind;
    // Same means the chosen folder already holds the copy, so nothing is planned or toasted as a
    // failure.
    if (prepared.kind == Kind::Same) {
        toast(privacy, "Your copy is already in that folder.");
        return;
    }
    if (prepared.kind == Kind::Failed) {
        relocation_failure_toast(privacy, prepared.failure);
        return;
    }
    auto plan = std::move(prepared.plan);
    // A plan with no generation is committed right here on the main thread, with no staging job
    // and no busy state.
    if (!plan.generation) {
        auto committed = relocate::commit_relocation(privacy.dirs, *privacy.namespace_, plan, ticket_now(privacy));
        if (committed == RelocateFailure::Done)
            toast(privacy, "Your local copy will go in the new folder.");
        else
            relocation_failure_toast(privacy, committed);
        render_copy_page(privacy);
        return;
    }
    // busy blocks another relocation until handle_move_staged clears it. Rendering now shows the
    // moving state before the job starts.
    privacy.busy = true;
    privacy.moving = true;
    render_copy_page(privacy);
    // Serials start at 1, so a held_job of zero never matches a real job's answer.
    auto serial = ++privacy.last_job;
    auto handle = core::job::submit_cancellable<LocalCopyMessage>(privacy.worker, privacy.results,
        [plan = std::move(plan), ticket = ticket_now(privacy), serial](
            const core::CancelToken& cancel) mutable -> LocalCopyMessage {
            return MoveDone {serial, relocate::stage_relocation_task(std::move(plan), std::move(ticket), cancel)};
        });
    privacy.job = std::move(handle);
    // held_job lets handle_move_staged tell this job's answer from one that a cancelled move left
    // in the channel.
    privacy.held_job = serial;
}

void relocation_failure_toast(PrivacyController& privacy, RelocateFailure failure)
{
    toast(privacy, std::string(relocate::relocate_failure_text(failure)));
}

void handle_move_staged(PrivacyController& privacy, MoveDone& done)
{
    core::assert_main_thread();
    if (!privacy.namespace_) return;
    auto& staged = done.staged;
    // The answer of a move that was cancelled: its staged copy is not wanted.
    if (done.job != privacy.held_job) {
        undo(privacy, staged.plan);
        return;
    }
    // The busy state ends before any outcome is looked at, so every matching answer returns the
    // page to idle.
    privacy.busy = false;
    privacy.moving = false;
    privacy.job = core::job::JobHandle();
    privacy.held_job = 0;
    // A stale ticket undoes the staged copy without a toast.
    if (staged.ticket.stale()) {
        undo(privacy, staged.plan);
    } else if (staged.outcome != RelocateFailure::Done) {
        undo(privacy, staged.plan);
        relocation_failure_toast(privacy, staged.outcome);
    } else {
        // The commit runs on the main thread with the ticket from staging, and finish_commit
        // decides between a toast, a partial-move toast and undoing.
        finish_commit(privacy, staged.plan,
            relocate::commit_relocation(privacy.dirs, *privacy.namespace_, staged.plan, staged.ticket));
    }
    // Rendered after the flags are cleared, so the page leaves its moving state whatever the
    // outcome.
    render_copy_page(privacy);
}

} // namespace quendry::window::settings::privacy
