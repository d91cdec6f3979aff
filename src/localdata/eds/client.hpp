// The conversation with Evolution Data Server over the session bus. Each
// read opens its own connection and keeps nothing afterwards. Every call has
// its own time-out, measured from its start, so a hung or absent service
// can never stall a read; the read's cancel signal abandons a pending call
// at once.
//
// The calls run on the calling thread: they iterate a private main context
// made the thread's default for the session's life, so replies are
// delivered here and nowhere else.
#pragma once

#include "core/gobj.hpp"
#include "core/worker_cancel.hpp"

#include <gio/gio.h>

#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendry::localdata::eds {

inline constexpr const char* SOURCE_MANAGER_PATH = "/org/gnome/evolution/dataserver/SourceManager";
inline constexpr const char* CALENDAR_FACTORY_PATH = "/org/gnome/evolution/dataserver/CalendarFactory";
inline constexpr const char* SOURCE_INTERFACE = "org.gnome.evolution.dataserver.Source";
inline constexpr const char* CALENDAR_FACTORY_INTERFACE = "org.gnome.evolution.dataserver.CalendarFactory";
inline constexpr const char* CALENDAR_INTERFACE = "org.gnome.evolution.dataserver.Calendar";

struct Timeouts {
    std::chrono::milliseconds list_names {2000};
    std::chrono::milliseconds managed_objects {4000};
    std::chrono::milliseconds open_calendar {6000};
    std::chrono::milliseconds open {6000};
    std::chrono::milliseconds object_list {8000};
};

enum class CallError {
    Failed, // the bus or the service answered with an error, or the reply had the wrong shape
    TimedOut,
    Cancelled,
};

struct CallFailure {
    CallError kind = CallError::Failed;
    // For logs only; never shown to the person.
    std::string detail;
};

struct VariantUnref {
    void operator()(GVariant* v) const { g_variant_unref(v); }
};
using Variant = std::unique_ptr<GVariant, VariantUnref>;

template <typename T = void> using CallResult = std::expected<T, CallFailure>;

// One source as the source manager lists it.
struct Source {
    std::string uid;
    std::string data; // the key file text
};

// Where OpenCalendar put the opened calendar.
struct CalendarAddress {
    std::string object_path;
    std::string bus_name;
};

std::string time_range_query(std::string_view from, std::string_view to);

class Session {
public:
    // A new connection to the session bus; no time-out of its own.
    static CallResult<Session> connect(const core::CancelToken& cancel);

    Session(Session&&) noexcept;
    Session& operator=(Session&&) noexcept;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session();

    // None when the bus knows no versioned name with the prefix.
    CallResult<std::optional<std::string>> lookup_service(std::string_view prefix, std::chrono::milliseconds timeout);
    CallResult<std::vector<Source>> get_managed_objects(
        const std::string& sources_service, std::chrono::milliseconds timeout);
    CallResult<CalendarAddress> open_calendar(
        const std::string& calendar_service, const std::string& source_uid, std::chrono::milliseconds timeout);
    CallResult<> open(const CalendarAddress& calendar, std::chrono::milliseconds timeout);
    CallResult<std::vector<std::string>> get_object_list(
        const CalendarAddress& calendar, const std::string& query, std::chrono::milliseconds timeout);

private:
    struct State;
    explicit Session(std::unique_ptr<State> state);

    CallResult<Variant> call(const char* destination, const char* path, const char* interface, const char* method,
        GVariant* args, const GVariantType* reply_type, std::chrono::milliseconds timeout);

    std::unique_ptr<State> state_;
};

// The sources of a GetManagedObjects reply (a{oa{sa{sv}}}) that carry the
// Source interface with string UID and Data, in the reply's order.
std::vector<Source> sources_from_managed_objects(GVariant* objects);

} // namespace quendry::localdata::eds
