// D-Bus signal subscriptions held by a scoped object that undoes them.
#pragma once

#include "core/gobj.hpp"

#include <gio/gio.h>

#include <functional>
#include <optional>
#include <string>

namespace quendry::core {

// Called with the sender's unique name and the signal's parameters.
using DbusSignalHandler = std::function<void(const char* sender, GVariant* parameters)>;

struct DbusSignalMatch {
    // A well-known name is matched against its current owner by the bus and
    // by GDBus, so another peer cannot forge the signal.
    std::optional<std::string> sender;
    std::optional<std::string> interface_name;
    std::optional<std::string> member;
    std::optional<std::string> object_path;
    std::optional<std::string> arg0;
    GDBusSignalFlags flags = G_DBUS_SIGNAL_FLAGS_NONE;
};

class DbusSubscription {
public:
    DbusSubscription() = default;
    DbusSubscription(core::gobj::Ref<GDBusConnection> connection, guint id)
        : connection_(std::move(connection))
        , id_(id)
    {
    }
    DbusSubscription(DbusSubscription&& other) noexcept
        : connection_(std::move(other.connection_))
        , id_(std::exchange(other.id_, 0))
    {
    }
    DbusSubscription& operator=(DbusSubscription&& other) noexcept;
    DbusSubscription(const DbusSubscription&) = delete;
    DbusSubscription& operator=(const DbusSubscription&) = delete;
    ~DbusSubscription() { reset(); }

    explicit operator bool() const { return id_ != 0; }
    void reset();

private:
    core::gobj::Ref<GDBusConnection> connection_;
    guint id_ = 0;
};

DbusSubscription dbus_signal_subscribe(
    GDBusConnection* connection, const DbusSignalMatch& match, DbusSignalHandler handler);

// login1's sleep signal: true before sleeping, false after resuming.
inline constexpr const char* LOGIN1_NAME = "org.freedesktop.login1";
DbusSignalMatch prepare_for_sleep_match();

// The first parameter as a boolean, or none when the parameters are not (b).
std::optional<bool> prepare_for_sleep_value(GVariant* parameters);

} // namespace quendry::core
