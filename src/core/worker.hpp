// A controller's background worker: one detached thread named
// "quendry-provisioning" that runs the jobs sent to it one at a time, in
// submission order. The worker never returns results itself; each job holds
// a sender of its controller's result channel and reports there. The thread
// ends after the job in hand once every copy of the worker has been dropped.
#pragma once

#include "core/worker_cancel.hpp"

#include <functional>
#include <memory>

namespace quendry::core {

// One unit of work. The token is the job's cancel signal (a token that never
// fires for plain jobs); the job runs to its end on the worker thread.
struct WorkerJob {
    core::CancelToken cancel;
    std::move_only_function<void(const core::CancelToken&)> run;
};

namespace detail {
struct JobQueue;
struct SenderCore;
} // namespace detail

// The sending end of the worker's job channel; copies share it.
class ProvisioningWorker {
public:
    ProvisioningWorker() = default;
    explicit ProvisioningWorker(std::shared_ptr<detail::SenderCore> core)
        : core_(std::move(core))
    {
    }

    // Queues the job. A worker whose thread is gone drops it silently.
    void send(WorkerJob job) const;

private:
    std::shared_ptr<detail::SenderCore> core_;
};

inline constexpr const char* WORKER_THREAD_NAME = "quendry-provisioning";

// Starts the thread and returns its sender; a thread that cannot start stops
// the program.
ProvisioningWorker spawn_worker();

} // namespace quendry::core
