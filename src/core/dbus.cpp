/*
 * Turns a DbusSignalMatch and a std::function handler into a GDBus signal subscription owned by a
 * DbusSubscription. The handler is moved to the heap and passed as user data: GDBus calls
 * on_signal for each matching signal and free_handler when the subscription ends, so the handler
 * lives exactly as long as the subscription. Match fields left unset become null, which GDBus
 * treats as matching anything.
 */
#include "core/dbus.hpp"

#include <string_view>

namespace quendry::core {

namespace {

void on_signal(
    GDBusConnection*, const char* sender, const char*, const char*, const char*, GVariant* parameters, gpointer data)
{
    (*static_cast<DbusSignalHandler*>(data))(sender, parameters);
}

void free_handler(gpointer data)
{
    delete static_cast<DbusSignalHandler*>(data);
}

const char* or_null(const std::optional<std::string>& text)
{
    return text ? text->c_str() : nullptr;
}

} // namespace

DbusSubscription& DbusSubscription::operator=(DbusSubscription&& other) noexcept
{
    if (this != &other) {
        reset();
        connection_ = std::move(other.connection_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void DbusSubscription::reset()
{
    // Unsubscribing is what leads GDBus to run free_handler on the heap handler; an id of 0 marks
    // an empty or moved-from subscription.
    if (id_ != 0 && connection_) g_dbus_connection_signal_unsubscribe(connection_.get(), id_);
    id_ = 0;
    connection_.reset();
}

DbusSubscription dbus_signal_subscribe(
    GDBusConnection* connection, const DbusSignalMatch& match, DbusSignalHandler handler)
{
    guint id = g_dbus_connection_signal_subscribe(connection, or_null(match.sender), or_null(match.interface_name),
        or_null(match.member), or_null(match.object_path), or_null(match.arg0), match.flags, on_signal,
        new DbusSignalHandler(std::move(handler)), free_handler);
    return DbusSubscription(core::gobj::Ref<GDBusConnection>::retain(connection), id);
}

DbusSignalMatch prepare_for_sleep_match()
{
    DbusSignalMatch match;
    match.sender = LOGIN1_NAME;
    match.interface_name = "org.freedesktop.login1.Manager";
    match.member = "PrepareForSleep";
    match.object_path = "/org/freedesktop/login1";
    return match;
}

std::optional<bool> prepare_for_sleep_value(GVariant* parameters)
{
    if (!parameters) return std::nullopt;
    std::string_view type = g_variant_get_type_string(parameters);
    // Parameters whose type does not begin with a boolean, such as (s), yield no value rather than
    // a failed g_variant_get_child.
    if (!type.starts_with("(b")) return std::nullopt;
    gboolean value = FALSE;
    g_variant_get_child(parameters, 0, "b", &value);
    return value != FALSE;
}

} // namespace quendry::core
