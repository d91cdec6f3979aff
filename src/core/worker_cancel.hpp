// The cancel signal of one job: a one-shot flag with a file descriptor that
// becomes readable when it fires, so a transfer waiting in poll() wakes at
// once instead of noticing the cancel at its next time-out.
#pragma once

#include <atomic>
#include <memory>

namespace quendry::core {

class CancelState;

// The receiving side, copied into the job. A token made with no state never
// fires (plain jobs run to completion).
class CancelToken {
public:
    CancelToken() = default;
    explicit CancelToken(std::shared_ptr<CancelState> state)
        : state_(std::move(state))
    {
    }

    bool cancelled() const;
    // Readable once the signal fired; -1 for a token that never fires.
    int wait_fd() const;

private:
    std::shared_ptr<CancelState> state_;
};

// The firing side. Firing twice is harmless; dropping it without firing
// counts as firing, so a forgotten job cannot outlive its owner's interest.
class CancelSignal {
public:
    CancelSignal();
    ~CancelSignal();
    CancelSignal(CancelSignal&&) noexcept = default;
    CancelSignal& operator=(CancelSignal&& other) noexcept;
    CancelSignal(const CancelSignal&) = delete;
    CancelSignal& operator=(const CancelSignal&) = delete;

    CancelToken token() const { return CancelToken(state_); }
    void fire();

private:
    std::shared_ptr<CancelState> state_;
};

class CancelState {
public:
    CancelState();
    ~CancelState();
    CancelState(const CancelState&) = delete;
    CancelState& operator=(const CancelState&) = delete;

    void fire();
    bool fired() const { return fired_.load(std::memory_order_acquire); }
    int fd() const { return fd_; }

private:
    std::atomic<bool> fired_ {false};
    int fd_ = -1;
};

} // namespace quendry::core
