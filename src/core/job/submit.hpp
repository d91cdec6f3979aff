// Submission of jobs to a worker. Each job kind's submit function is one of
// these two shapes; a kind adds only its request task and message type.
//
// A cancellable job sends its message only when its signal has not fired by
// the time the task returned: a cancelled job sends nothing, and a result
// that races the cancel is still recognised as stale by its request number.
#pragma once

#include "core/channel.hpp"
#include "core/job/handle.hpp"
#include "core/worker.hpp"

#include <utility>

namespace quendry::core::job {

// Task: callable (const core::CancelToken&) -> Message.
template <typename Message, typename Task>
JobHandle submit_cancellable(const ProvisioningWorker& worker, core::channel::Sender<Message> results, Task task)
{
    core::CancelSignal signal;
    auto token = signal.token();
    worker.send(WorkerJob {
        token, [task = std::move(task), results = std::move(results)](const core::CancelToken& cancel) mutable {
            Message message = task(cancel);
            if (cancel.cancelled()) return;
            // The controller may be gone; then there is nobody to tell.
            results.send(std::move(message));
        }});
    return JobHandle(std::move(signal));
}

// For tasks that report more than once (progress, a followed turn): the
// task gets an emit function that refuses to send once the job is cancelled.
template <typename Message, typename Task>
JobHandle submit_cancellable_stream(const ProvisioningWorker& worker, core::channel::Sender<Message> results, Task task)
{
    core::CancelSignal signal;
    auto token = signal.token();
    worker.send(WorkerJob {
        token, [task = std::move(task), results = std::move(results)](const core::CancelToken& cancel) mutable {
            auto emit = [&](Message message) {
                if (cancel.cancelled()) return false;
                return results.send(std::move(message));
            };
            task(cancel, emit);
        }});
    return JobHandle(std::move(signal));
}

// Task: callable (const core::CancelToken&) -> Message; runs to its end.
template <typename Message, typename Task>
void submit_plain(const ProvisioningWorker& worker, core::channel::Sender<Message> results, Task task)
{
    worker.send(WorkerJob {core::CancelToken(),
        [task = std::move(task), results = std::move(results)](
            const core::CancelToken& never) mutable { results.send(task(never)); }});
}

} // namespace quendry::core::job
