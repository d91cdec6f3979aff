// The result channel between worker threads and the main thread: unbounded,
// many senders, one receiver. Senders never block; the receiver only ever
// takes what is already there, so the main loop never waits on a worker.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace quendry::core::channel {

namespace detail {
template <typename T> struct Shared {
    std::mutex mutex;
    std::deque<T> queue;
    bool receiver_alive = true;
};
} // namespace detail

template <typename T> class Sender {
public:
    Sender() = default;
    explicit Sender(std::shared_ptr<detail::Shared<T>> shared)
        : shared_(std::move(shared))
    {
    }

    // False when the receiver is gone (its owner ended); the message is dropped.
    bool send(T message) const
    {
        if (!shared_) return false;
        std::lock_guard lock(shared_->mutex);
        if (!shared_->receiver_alive) return false;
        shared_->queue.push_back(std::move(message));
        return true;
    }

private:
    std::shared_ptr<detail::Shared<T>> shared_;
};

template <typename T> class Receiver {
public:
    Receiver() = default;
    explicit Receiver(std::shared_ptr<detail::Shared<T>> shared)
        : shared_(std::move(shared))
    {
    }
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&& other) noexcept
    {
        if (this != &other) {
            close();
            shared_ = std::move(other.shared_);
        }
        return *this;
    }
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    ~Receiver() { close(); }

    std::optional<T> try_recv()
    {
        if (!shared_) return std::nullopt;
        std::lock_guard lock(shared_->mutex);
        if (shared_->queue.empty()) return std::nullopt;
        T message = std::move(shared_->queue.front());
        shared_->queue.pop_front();
        return message;
    }

    // Hands every waiting message to `apply`, in arrival order, until the
    // queue is empty. The lock is not held while `apply` runs.
    template <typename F> std::size_t drain(F&& apply)
    {
        std::size_t count = 0;
        while (auto message = try_recv()) {
            apply(std::move(*message));
            ++count;
        }
        return count;
    }

private:
    void close()
    {
        if (!shared_) return;
        std::lock_guard lock(shared_->mutex);
        shared_->receiver_alive = false;
        shared_->queue.clear();
    }

    std::shared_ptr<detail::Shared<T>> shared_;
};

template <typename T> std::pair<Sender<T>, Receiver<T>> make_channel()
{
    auto shared = std::make_shared<detail::Shared<T>>();
    return {Sender<T>(shared), Receiver<T>(shared)};
}

} // namespace quendry::core::channel
