// Ownership of GObject references and GLib allocations.
//
// Feature code never calls g_object_unref, g_free or g_source_remove by hand:
// it holds one of these and lets scope end the ownership.
#pragma once

#include <glib-object.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace quendry::core::gobj {

// A strong reference to a GObject (or anything with the GObject layout).
template <typename T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) { }
    Ref(const Ref& other)
        : ptr_(other.ptr_)
    {
        if (ptr_) g_object_ref(ptr_);
    }
    Ref(Ref&& other) noexcept
        : ptr_(std::exchange(other.ptr_, nullptr))
    {
    }
    ~Ref() { reset(); }

    Ref& operator=(Ref other) noexcept
    {
        std::swap(ptr_, other.ptr_);
        return *this;
    }

    // Takes over a reference the caller owns (a "transfer full" result).
    static Ref adopt(T* ptr) { return Ref(ptr); }
    // Takes a new reference on a borrowed pointer ("transfer none").
    static Ref retain(T* ptr)
    {
        if (ptr) g_object_ref(ptr);
        return Ref(ptr);
    }
    // Floating references (fresh widgets) are sunk so we own a real one.
    static Ref sink(T* ptr)
    {
        if (ptr) g_object_ref_sink(ptr);
        return Ref(ptr);
    }

    T* get() const { return ptr_; }
    T* operator->() const { return ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }
    // Hands the reference to a "transfer full" parameter.
    T* release() { return std::exchange(ptr_, nullptr); }
    void reset()
    {
        if (auto* p = std::exchange(ptr_, nullptr)) g_object_unref(p);
    }

private:
    explicit Ref(T* ptr)
        : ptr_(ptr)
    {
    }
    T* ptr_ = nullptr;
};

// Ref<T>::retain with T deduced, for holding widgets a builder made.
template <typename T> Ref<T> retain(T* ptr)
{
    return Ref<T>::retain(ptr);
}

// A weak reference that survives the object's end; upgrade() may be empty.
template <typename T> class WeakRef {
public:
    WeakRef() { g_weak_ref_init(&ref_, nullptr); }
    explicit WeakRef(T* ptr) { g_weak_ref_init(&ref_, ptr); }
    WeakRef(const WeakRef& other)
    {
        auto strong = other.upgrade();
        g_weak_ref_init(&ref_, strong.get());
    }
    WeakRef& operator=(const WeakRef& other)
    {
        if (this != &other) {
            auto strong = other.upgrade();
            g_weak_ref_set(&ref_, strong.get());
        }
        return *this;
    }
    ~WeakRef() { g_weak_ref_clear(&ref_); }

    Ref<T> upgrade() const { return Ref<T>::adopt(static_cast<T*>(g_weak_ref_get(const_cast<GWeakRef*>(&ref_)))); }

private:
    GWeakRef ref_;
};

// A g_malloc'ed string.
class GStr {
public:
    GStr() = default;
    explicit GStr(char* owned)
        : ptr_(owned)
    {
    }
    GStr(GStr&& other) noexcept
        : ptr_(std::exchange(other.ptr_, nullptr))
    {
    }
    GStr& operator=(GStr&& other) noexcept
    {
        std::swap(ptr_, other.ptr_);
        return *this;
    }
    GStr(const GStr&) = delete;
    GStr& operator=(const GStr&) = delete;
    ~GStr() { g_free(ptr_); }

    const char* get() const { return ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }
    std::string_view view() const { return ptr_ ? std::string_view(ptr_) : std::string_view(); }
    std::string str() const { return std::string(view()); }

private:
    char* ptr_ = nullptr;
};

// A GError out-parameter that frees itself: call(..., err.out()).
class ErrorPtr {
public:
    ErrorPtr() = default;
    ErrorPtr(ErrorPtr&& other) noexcept
        : ptr_(std::exchange(other.ptr_, nullptr))
    {
    }
    ErrorPtr& operator=(ErrorPtr&& other) noexcept
    {
        std::swap(ptr_, other.ptr_);
        return *this;
    }
    ErrorPtr(const ErrorPtr&) = delete;
    ErrorPtr& operator=(const ErrorPtr&) = delete;
    ~ErrorPtr() { clear(); }

    GError** out()
    {
        clear();
        return &ptr_;
    }
    GError* get() const { return ptr_; }
    const GError* operator->() const { return ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }
    std::string_view message() const { return ptr_ && ptr_->message ? ptr_->message : ""; }
    bool matches(GQuark domain, int code) const { return g_error_matches(ptr_, domain, code); }
    void clear()
    {
        if (ptr_) g_error_free(std::exchange(ptr_, nullptr));
    }

private:
    GError* ptr_ = nullptr;
};

// A main-loop source; it is destroyed when the holder ends. Holding the
// GSource itself (not its numeric id) makes ending an already finished
// source harmless: a one-shot timer that returned G_SOURCE_REMOVE is simply
// destroyed twice, which GLib allows.
class SourceId {
public:
    SourceId() = default;
    // Adopts a reference to an attached source.
    explicit SourceId(GSource* source)
        : source_(source)
    {
    }
    SourceId(SourceId&& other) noexcept
        : source_(std::exchange(other.source_, nullptr))
    {
    }
    SourceId& operator=(SourceId&& other) noexcept
    {
        if (this != &other) {
            reset();
            source_ = std::exchange(other.source_, nullptr);
        }
        return *this;
    }
    SourceId(const SourceId&) = delete;
    SourceId& operator=(const SourceId&) = delete;
    ~SourceId() { reset(); }

    explicit operator bool() const { return source_ != nullptr && !g_source_is_destroyed(source_); }
    void reset()
    {
        if (auto* s = std::exchange(source_, nullptr)) {
            g_source_destroy(s);
            g_source_unref(s);
        }
    }

private:
    GSource* source_ = nullptr;
};

// Repeating and one-shot main-loop timers that run a callable. The callable
// returns true to keep a repeating timer.
SourceId add_timeout(guint interval_ms, std::function<bool()> callback);
SourceId add_idle(std::function<bool()> callback);

// A signal connection that is disconnected when the holder ends (unless the
// object ended first).
class SignalConnection {
public:
    SignalConnection() = default;
    SignalConnection(GObject* object, gulong id)
        : object_(object)
        , id_(id)
    {
    }
    SignalConnection(SignalConnection&& other) noexcept
        : object_(std::move(other.object_))
        , id_(std::exchange(other.id_, 0))
    {
    }
    SignalConnection& operator=(SignalConnection&& other) noexcept
    {
        if (this != &other) {
            disconnect();
            object_ = std::move(other.object_);
            id_ = std::exchange(other.id_, 0);
        }
        return *this;
    }
    ~SignalConnection() { disconnect(); }

    gulong id() const { return id_; }
    void disconnect();
    // Leaves the handler connected for the object's lifetime.
    gulong detach() { return std::exchange(id_, 0); }

private:
    WeakRef<GObject> object_;
    gulong id_ = 0;
};

namespace detail {
template <typename F> struct Closure;

template <typename R, typename... Args> struct Closure<R(Args...)> {
    template <typename F> static R invoke(Args... args, gpointer data) { return (*static_cast<F*>(data))(args...); }
};

template <typename F> void destroy(gpointer data, GClosure*)
{
    delete static_cast<F*>(data);
}
} // namespace detail

// Connects a callable with the C signature Sig (without the trailing user
// data) to `signal`. The callable lives on the heap until the handler is
// disconnected or the object ends. The returned handler stays connected;
// wrap it in a SignalConnection to end it with a scope.
template <typename Sig, typename F> gulong connect(gpointer object, const char* signal, F&& callable)
{
    using Fn = std::decay_t<F>;
    auto* heap = new Fn(std::forward<F>(callable));
    return g_signal_connect_data(object, signal, G_CALLBACK((&detail::Closure<Sig>::template invoke<Fn>)), heap,
        &detail::destroy<Fn>, GConnectFlags {});
}

} // namespace quendry::core::gobj
