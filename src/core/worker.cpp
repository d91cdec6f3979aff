#include "core/worker.hpp"

#include "core/fatal.hpp"
#include "core/thread_name.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace quendry::core {

namespace detail {

struct JobQueue {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<WorkerJob> jobs;
    bool closed = false;
    bool thread_gone = false;

    bool push(WorkerJob job)
    {
        {
            std::lock_guard lock(mutex);
            if (thread_gone) return false;
            jobs.push_back(std::move(job));
        }
        ready.notify_one();
        return true;
    }

    void close()
    {
        {
            std::lock_guard lock(mutex);
            closed = true;
        }
        ready.notify_one();
    }

    // Blocks for the next job; none once closed and empty.
    std::optional<WorkerJob> pop()
    {
        std::unique_lock lock(mutex);
        ready.wait(lock, [&] { return closed || !jobs.empty(); });
        if (jobs.empty()) return std::nullopt;
        WorkerJob job = std::move(jobs.front());
        jobs.pop_front();
        return job;
    }
};

// The last copy of the worker closing the channel is what ends the thread.
struct SenderCore {
    explicit SenderCore(std::shared_ptr<JobQueue> q)
        : queue(std::move(q))
    {
    }
    SenderCore(const SenderCore&) = delete;
    SenderCore& operator=(const SenderCore&) = delete;
    ~SenderCore() { queue->close(); }

    std::shared_ptr<JobQueue> queue;
};

} // namespace detail

namespace {

void run_worker(std::shared_ptr<detail::JobQueue> queue)
{
    core::set_thread_name(WORKER_THREAD_NAME);
    while (auto job = queue->pop()) {
        // A job cancelled while it waited in the queue is dropped before it
        // takes any step, so it cannot send anything.
        if (job->cancel.cancelled()) continue;
        job->run(job->cancel);
    }
    std::lock_guard lock(queue->mutex);
    queue->thread_gone = true;
    queue->jobs.clear();
}

} // namespace

void ProvisioningWorker::send(WorkerJob job) const
{
    if (core_) core_->queue->push(std::move(job));
}

ProvisioningWorker spawn_worker()
{
    auto queue = std::make_shared<detail::JobQueue>();
    try {
        std::thread(run_worker, queue).detach();
    } catch (const std::system_error&) {
        core::fatal("provisioning worker thread must spawn");
    }
    return ProvisioningWorker(std::make_shared<detail::SenderCore>(std::move(queue)));
}

} // namespace quendry::core
