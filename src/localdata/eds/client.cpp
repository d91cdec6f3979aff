#include "localdata/eds/client.hpp"

#include "localdata/eds/service_name.hpp"

#include <glib-unix.h>

#include <algorithm>

namespace quendry::localdata::eds {

namespace {

struct Pending {
    GAsyncResult* result = nullptr;
};

void on_async_done(GObject*, GAsyncResult* result, gpointer data)
{
    static_cast<Pending*>(data)->result = G_ASYNC_RESULT(g_object_ref(result));
}

gboolean on_cancel_fired(gint, GIOCondition, gpointer data)
{
    g_cancellable_cancel(G_CANCELLABLE(data));
    return G_SOURCE_REMOVE;
}

CallFailure failure_from(const core::gobj::ErrorPtr& error)
{
    if (error.matches(G_IO_ERROR, G_IO_ERROR_CANCELLED)) return {CallError::Cancelled, std::string(error.message())};
    if (error.matches(G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) return {CallError::TimedOut, std::string(error.message())};
    return {CallError::Failed, std::string(error.message())};
}

int timeout_ms(std::chrono::milliseconds timeout)
{
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(timeout.count(), 1, G_MAXINT));
}

// A string member of an a{sv} dictionary; any other type counts as missing.
std::optional<std::string> string_property(GVariant* properties, const char* name)
{
    Variant value(g_variant_lookup_value(properties, name, G_VARIANT_TYPE_STRING));
    if (!value) return std::nullopt;
    return std::string(g_variant_get_string(value.get(), nullptr));
}

std::vector<std::string> strings_of(GVariant* array)
{
    std::vector<std::string> out;
    out.reserve(g_variant_n_children(array));
    GVariantIter iter;
    g_variant_iter_init(&iter, array);
    const char* text = nullptr;
    while (g_variant_iter_next(&iter, "&s", &text))
        out.emplace_back(text);
    return out;
}

} // namespace

struct Session::State {
    GMainContext* context = nullptr;
    core::gobj::Ref<GCancellable> cancellable;
    GSource* cancel_watch = nullptr;
    core::gobj::Ref<GDBusConnection> connection;

    explicit State(const core::CancelToken& cancel)
        : context(g_main_context_new())
        , cancellable(core::gobj::Ref<GCancellable>::adopt(g_cancellable_new()))
    {
        g_main_context_push_thread_default(context);
        if (cancel.cancelled()) g_cancellable_cancel(cancellable.get());
        if (const int fd = cancel.wait_fd(); fd >= 0) {
            cancel_watch = g_unix_fd_source_new(fd, G_IO_IN);
            g_source_set_callback(cancel_watch, G_SOURCE_FUNC(on_cancel_fired), cancellable.get(), nullptr);
            g_source_attach(cancel_watch, context);
        }
    }
    ~State()
    {
        if (cancel_watch) {
            g_source_destroy(cancel_watch);
            g_source_unref(cancel_watch);
        }
        // Closing here rather than on the library's worker keeps the
        // socket's end inside the read that opened it.
        if (connection) g_dbus_connection_close_sync(connection.get(), nullptr, nullptr);
        connection.reset();
        while (g_main_context_iteration(context, FALSE)) { }
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // Runs the private context until the started operation has finished;
    // the library always finishes it, with an error when cancelled.
    core::gobj::Ref<GAsyncResult> wait(Pending& pending)
    {
        while (!pending.result)
            g_main_context_iteration(context, TRUE);
        return core::gobj::Ref<GAsyncResult>::adopt(pending.result);
    }
};

Session::Session(std::unique_ptr<State> state)
    : state_(std::move(state))
{
}
Session::Session(Session&&) noexcept = default;
Session& Session::operator=(Session&&) noexcept = default;
Session::~Session() = default;

CallResult<Session> Session::connect(const core::CancelToken& cancel)
{
    auto state = std::make_unique<State>(cancel);
    core::gobj::ErrorPtr error;
    core::gobj::GStr address(
        g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, state->cancellable.get(), error.out()));
    if (!address) return std::unexpected(failure_from(error));

    Pending pending;
    g_dbus_connection_new_for_address(address.get(),
        static_cast<GDBusConnectionFlags>(
            G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, state->cancellable.get(), on_async_done, &pending);
    auto result = state->wait(pending);
    auto connection
        = core::gobj::Ref<GDBusConnection>::adopt(g_dbus_connection_new_for_address_finish(result.get(), error.out()));
    if (!connection) return std::unexpected(failure_from(error));
    g_dbus_connection_set_exit_on_close(connection.get(), FALSE);
    state->connection = std::move(connection);
    return Session(std::move(state));
}

CallResult<Variant> Session::call(const char* destination, const char* path, const char* interface, const char* method,
    GVariant* args, const GVariantType* reply_type, std::chrono::milliseconds timeout)
{
    // A floating argument must be consumed even when the call is never made.
    Variant owned_args(args ? g_variant_ref_sink(args) : nullptr);
    if (!g_dbus_is_name(destination) || !g_variant_is_object_path(path))
        return std::unexpected(CallFailure {CallError::Failed, "not a bus name or object path"});
    Pending pending;
    g_dbus_connection_call(state_->connection.get(), destination, path, interface, method, owned_args.get(), reply_type,
        G_DBUS_CALL_FLAGS_NONE, timeout_ms(timeout), state_->cancellable.get(), on_async_done, &pending);
    auto result = state_->wait(pending);
    core::gobj::ErrorPtr error;
    Variant reply(g_dbus_connection_call_finish(state_->connection.get(), result.get(), error.out()));
    if (!reply) return std::unexpected(failure_from(error));
    return reply;
}

CallResult<std::optional<std::string>> Session::lookup_service(
    std::string_view prefix, std::chrono::milliseconds timeout)
{
    auto reply = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListActivatableNames",
        nullptr, G_VARIANT_TYPE("(as)"), timeout);
    if (!reply) return std::unexpected(reply.error());
    Variant names(g_variant_get_child_value(reply->get(), 0));
    return pick_bus_name(strings_of(names.get()), prefix);
}

std::vector<Source> sources_from_managed_objects(GVariant* objects)
{
    std::vector<Source> out;
    if (!g_variant_is_of_type(objects, G_VARIANT_TYPE("a{oa{sa{sv}}}"))) return out;
    GVariantIter iter;
    g_variant_iter_init(&iter, objects);
    GVariant* interfaces_raw = nullptr;
    while (g_variant_iter_next(&iter, "{&o@a{sa{sv}}}", nullptr, &interfaces_raw)) {
        Variant interfaces(interfaces_raw);
        Variant properties(g_variant_lookup_value(interfaces.get(), SOURCE_INTERFACE, G_VARIANT_TYPE("a{sv}")));
        if (!properties || g_variant_n_children(properties.get()) == 0) continue;
        auto uid = string_property(properties.get(), "UID");
        auto data = string_property(properties.get(), "Data");
        if (uid && data) out.push_back(Source {std::move(*uid), std::move(*data)});
    }
    return out;
}

CallResult<std::vector<Source>> Session::get_managed_objects(
    const std::string& sources_service, std::chrono::milliseconds timeout)
{
    auto reply = call(sources_service.c_str(), SOURCE_MANAGER_PATH, "org.freedesktop.DBus.ObjectManager",
        "GetManagedObjects", nullptr, G_VARIANT_TYPE("(a{oa{sa{sv}}})"), timeout);
    if (!reply) return std::unexpected(reply.error());
    Variant objects(g_variant_get_child_value(reply->get(), 0));
    return sources_from_managed_objects(objects.get());
}

CallResult<CalendarAddress> Session::open_calendar(
    const std::string& calendar_service, const std::string& source_uid, std::chrono::milliseconds timeout)
{
    auto reply = call(calendar_service.c_str(), CALENDAR_FACTORY_PATH, CALENDAR_FACTORY_INTERFACE, "OpenCalendar",
        g_variant_new("(s)", source_uid.c_str()), G_VARIANT_TYPE("(ss)"), timeout);
    if (!reply) return std::unexpected(reply.error());
    const char* path = nullptr;
    const char* name = nullptr;
    g_variant_get(reply->get(), "(&s&s)", &path, &name);
    return CalendarAddress {path, name};
}

CallResult<> Session::open(const CalendarAddress& calendar, std::chrono::milliseconds timeout)
{
    auto reply = call(
        calendar.bus_name.c_str(), calendar.object_path.c_str(), CALENDAR_INTERFACE, "Open", nullptr, nullptr, timeout);
    if (!reply) return std::unexpected(reply.error());
    return {};
}

CallResult<std::vector<std::string>> Session::get_object_list(
    const CalendarAddress& calendar, const std::string& query, std::chrono::milliseconds timeout)
{
    auto reply = call(calendar.bus_name.c_str(), calendar.object_path.c_str(), CALENDAR_INTERFACE, "GetObjectList",
        g_variant_new("(s)", query.c_str()), G_VARIANT_TYPE("(as)"), timeout);
    if (!reply) return std::unexpected(reply.error());
    Variant objects(g_variant_get_child_value(reply->get(), 0));
    return strings_of(objects.get());
}

std::string time_range_query(std::string_view from, std::string_view to)
{
    auto digits = [](std::string_view date) {
        std::string out;
        for (const char c : date)
            if (c != '-') out.push_back(c);
        return out;
    };
    return "(occur-in-time-range? (make-time \"" + digits(from) + "T000000Z\") (make-time \"" + digits(to)
        + "T000000Z\"))";
}

} // namespace quendry::localdata::eds
