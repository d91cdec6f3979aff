/*
 * Guards the optional CancelSignal with a mutex. take() empties it under the lock, and each caller
 * fires what it took outside the lock, so a signal fires at most once.
 */
#include "core/job/handle.hpp"

#include <utility>

namespace quendry::core::job {

JobHandle::JobHandle(JobHandle&& other) noexcept
    : signal_(other.take())
{
}

JobHandle& JobHandle::operator=(JobHandle&& other) noexcept
{
    if (this != &other) {
        // other is emptied first, so its own destructor later finds nothing to fire.
        auto incoming = other.take();
        auto outgoing = take();
        if (outgoing) outgoing->fire();
        std::lock_guard lock(mutex_);
        signal_ = std::move(incoming);
    }
    return *this;
}

std::optional<core::CancelSignal> JobHandle::take()
{
    std::lock_guard lock(mutex_);
    return std::exchange(signal_, std::nullopt);
}

void JobHandle::cancel()
{
    if (auto signal = take()) signal->fire();
}

bool JobHandle::holds_signal() const
{
    std::lock_guard lock(mutex_);
    return signal_.has_value();
}

void cancel(JobHandle& handle)
{
    handle.cancel();
}

} // namespace quendry::core::job
