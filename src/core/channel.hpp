// The result channel between worker threads and the main thread: unbounded,
// many senders, one receiver. Senders never block; the receiver only ever
// takes what is already there, so the main loop never waits on a worker.
//
// The sender that make_channel() returns stays with the controller; every
// copy of it (the one each job carries) counts as work outstanding until it
// is dropped. A job sends before its copy goes, so a receiver that finds no
// copy left and an empty queue has nothing more to wait for, and its pump
// may leave the main loop. A new copy made on the main thread, or a message
// sent by the uncounted sender, wakes the pump again.
#pragma once

#include "core/main_thread.hpp"

#include <glib.h>

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace quendry::core::channel {

// Called on the main thread when the receiving side has something to wait
// for again.
using Wake = std::function<void()>;

namespace detail {

// Runs `wake` from the main loop: a sender on another thread must not touch
// main-thread state itself.
inline void wake_from_main_loop(std::shared_ptr<const Wake> wake)
{
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(
        source,
        [](gpointer data) -> gboolean {
            (**static_cast<std::shared_ptr<const Wake>*>(data))();
            return G_SOURCE_REMOVE;
        },
        new std::shared_ptr<const Wake>(std::move(wake)),
        [](gpointer data) { delete static_cast<std::shared_ptr<const Wake>*>(data); });
    g_source_attach(source, g_main_context_default());
    g_source_unref(source);
}

template <typename T> struct Shared {
    std::mutex mutex;
    std::deque<T> queue;
    bool receiver_alive = true;
    std::shared_ptr<const Wake> wake;
    // Counted senders alive: work that may still send.
    std::atomic<std::size_t> copies = 0;

    std::shared_ptr<const Wake> current_wake()
    {
        std::lock_guard lock(mutex);
        return wake;
    }
};

} // namespace detail

template <typename T> class Sender {
public:
    Sender() = default;
    explicit Sender(std::shared_ptr<detail::Shared<T>> shared)
        : shared_(std::move(shared))
    {
    }
    Sender(const Sender& other)
        : shared_(other.shared_)
    {
        count_copy();
    }
    Sender(Sender&& other) noexcept
        : shared_(std::move(other.shared_))
        , counted_(std::exchange(other.counted_, false))
    {
    }
    Sender& operator=(const Sender& other)
    {
        if (this != &other) {
            release();
            shared_ = other.shared_;
            count_copy();
        }
        return *this;
    }
    Sender& operator=(Sender&& other) noexcept
    {
        if (this != &other) {
            release();
            shared_ = std::move(other.shared_);
            counted_ = std::exchange(other.counted_, false);
        }
        return *this;
    }
    ~Sender() { release(); }

    // False when the receiver is gone (its owner ended); the message is dropped.
    bool send(T message) const
    {
        if (!shared_) return false;
        std::shared_ptr<const Wake> wake;
        {
            std::lock_guard lock(shared_->mutex);
            if (!shared_->receiver_alive) return false;
            shared_->queue.push_back(std::move(message));
            // A counted sender keeps the pump attached by being alive.
            if (!counted_) wake = shared_->wake;
        }
        if (wake) {
            if (on_main_thread()) {
                (*wake)();
            } else {
                detail::wake_from_main_loop(std::move(wake));
            }
        }
        return true;
    }

private:
    void count_copy()
    {
        if (!shared_) return;
        counted_ = true;
        shared_->copies.fetch_add(1, std::memory_order_relaxed);
        // Copies made elsewhere come from a copy that is still alive, so
        // the pump is attached already.
        if (!on_main_thread()) return;
        if (auto wake = shared_->current_wake()) (*wake)();
    }

    void release()
    {
        if (shared_ && counted_) shared_->copies.fetch_sub(1, std::memory_order_release);
        counted_ = false;
        shared_.reset();
    }

    std::shared_ptr<detail::Shared<T>> shared_;
    bool counted_ = false;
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

    // Called when a job is handed a sender or the controller's own sender
    // sends; replaces any earlier one.
    void set_wake(Wake wake)
    {
        if (!shared_) return;
        std::lock_guard lock(shared_->mutex);
        shared_->wake = wake ? std::make_shared<const Wake>(std::move(wake)) : nullptr;
    }

    // Nothing waiting and no job left that could still send.
    bool quiet()
    {
        if (!shared_) return true;
        // Read before the queue: a job's last message is queued before its
        // sender goes.
        if (shared_->copies.load(std::memory_order_acquire) != 0) return false;
        std::lock_guard lock(shared_->mutex);
        return shared_->queue.empty();
    }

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
        shared_->wake.reset();
    }

    std::shared_ptr<detail::Shared<T>> shared_;
};

template <typename T> std::pair<Sender<T>, Receiver<T>> make_channel()
{
    auto shared = std::make_shared<detail::Shared<T>>();
    return {Sender<T>(shared), Receiver<T>(shared)};
}

} // namespace quendry::core::channel
