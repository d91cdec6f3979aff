/*
 * Attaches GLib timeout and idle sources that call a heap-held std::function, and returns each as
 * an owning SourceId. run_callback maps the function's bool to continue or remove. The source's
 * destroy notify deletes the function when the source ends, whether by returning false or through
 * SourceId::reset. Timeouts are also counted in timeouts_alive: incremented before attaching and
 * decremented in their destroy notify.
 */
#include "core/gobj.hpp"

#include "core/live_timers.hpp"

#include <atomic>

namespace quendry::core::gobj {

namespace {

using Callback = std::function<bool()>;

gboolean run_callback(gpointer data)
{
    return (*static_cast<Callback*>(data))() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

void free_callback(gpointer data)
{
    delete static_cast<Callback*>(data);
}

// Timers alive, for live_timeouts(): each one's callback is freed once, when
// its source ends.
std::atomic<std::size_t> timeouts_alive {0};

void free_timeout_callback(gpointer data)
{
    delete static_cast<Callback*>(data);
    timeouts_alive.fetch_sub(1, std::memory_order_relaxed);
}

SourceId attach(GSource* source, int priority, Callback callback, GDestroyNotify free = free_callback)
{
    g_source_set_priority(source, priority);
    g_source_set_callback(source, run_callback, new Callback(std::move(callback)), free);
    g_source_attach(source, nullptr);
    // The SourceId adopts the reference that g_*_source_new returned, while the context keeps its
    // own reference until the source is destroyed.
    return SourceId(source);
}

} // namespace

SourceId add_timeout(guint interval_ms, std::function<bool()> callback)
{
    timeouts_alive.fetch_add(1, std::memory_order_relaxed);
    return attach(g_timeout_source_new(interval_ms), G_PRIORITY_DEFAULT, std::move(callback), free_timeout_callback);
}

std::size_t live_timeouts()
{
    return timeouts_alive.load(std::memory_order_relaxed);
}

SourceId add_idle(std::function<bool()> callback)
{
    return attach(g_idle_source_new(), G_PRIORITY_DEFAULT_IDLE, std::move(callback));
}

void SignalConnection::disconnect()
{
    if (id_ == 0) return;
    if (auto object = object_.upgrade()) {
        if (g_signal_handler_is_connected(object.get(), id_)) g_signal_handler_disconnect(object.get(), id_);
    }
    id_ = 0;
}

} // namespace quendry::core::gobj
