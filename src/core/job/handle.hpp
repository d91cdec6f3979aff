// The controller's handle of its in-flight cancellable job. Replacing or
// dropping the handle cancels the job; cancelling never waits for it.
#pragma once

#include "core/worker_cancel.hpp"

#include <mutex>
#include <optional>

namespace quendry::core::job {

class JobHandle {
public:
    // An empty handle (no job); cancelling it does nothing.
    JobHandle() = default;
    explicit JobHandle(core::CancelSignal signal)
        : signal_(std::move(signal))
    {
    }
    JobHandle(JobHandle&& other) noexcept;
    // Storing a new handle cancels the job of the one it replaces.
    JobHandle& operator=(JobHandle&& other) noexcept;
    JobHandle(const JobHandle&) = delete;
    JobHandle& operator=(const JobHandle&) = delete;
    ~JobHandle() { cancel(); }

    // Fires the signal once; later calls find nothing to fire.
    void cancel();
    bool holds_signal() const;

private:
    std::optional<core::CancelSignal> take();

    mutable std::mutex mutex_;
    std::optional<core::CancelSignal> signal_;
};

void cancel(JobHandle& handle);

} // namespace quendry::core::job
