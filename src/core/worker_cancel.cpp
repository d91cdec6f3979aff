#include "core/worker_cancel.hpp"

#include "core/fatal.hpp"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace quendry::core {

CancelState::CancelState()
    : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (fd_ < 0) fatal("cancel signal must open its event descriptor");
}

CancelState::~CancelState()
{
    ::close(fd_);
}

void CancelState::fire()
{
    if (fired_.exchange(true, std::memory_order_acq_rel)) return;
    // Never read back: the descriptor stays readable for every later poll.
    std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(fd_, &one, sizeof one);
}

bool CancelToken::cancelled() const
{
    return state_ && state_->fired();
}

int CancelToken::wait_fd() const
{
    return state_ ? state_->fd() : -1;
}

CancelSignal::CancelSignal()
    : state_(std::make_shared<CancelState>())
{
}

CancelSignal::~CancelSignal()
{
    fire();
}

CancelSignal& CancelSignal::operator=(CancelSignal&& other) noexcept
{
    if (this != &other) {
        fire();
        state_ = std::move(other.state_);
    }
    return *this;
}

void CancelSignal::fire()
{
    if (state_) state_->fire();
}

} // namespace quendry::core
