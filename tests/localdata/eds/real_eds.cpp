#include "localdata/eds/real_eds.hpp"

#include "support/patience.hpp"
#include "support/temp_env.hpp"

#include <gio/gio.h>

#include <string_view>

namespace quendry::test {

namespace {

void put_file(const std::filesystem::path& path, std::string_view bytes)
{
    std::filesystem::create_directories(path.parent_path());
    write_file(path, bytes);
}

} // namespace

std::string eds_source_key_file(const std::string& name)
{
    return "[Data Source]\nDisplayName=" + name
        + "\nEnabled=true\nParent=local-stub\n\n[Calendar]\nBackendName=local\n";
}

std::string eds_vevent(const std::string& uid, const std::string& body)
{
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20260101T000000Z\r\n" + body + "END:VEVENT\r\n";
}

RealEds::RealEds(const std::filesystem::path& root, const std::vector<EdsCalendarSpec>& calendars)
{
    const auto home = root / "eds-home";
    const auto config_home = home / ".config";
    const auto data_home = home / ".local/share";
    const auto runtime = root / "eds-runtime";
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    for (const auto& calendar : calendars) {
        put_file(config_home / "evolution/sources" / (calendar.uid + ".source"), eds_source_key_file(calendar.name));
        put_file(data_home / "evolution/calendar" / calendar.uid / "calendar.ics",
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Quendry tests//EN\r\n" + calendar.events
                + "END:VCALENDAR\r\n");
    }
    // Activated services inherit the daemon's environment, so the service
    // finds the files above and nothing of the person running the tests.
    bus_ = std::make_unique<PrivateBus>(PrivateBusSpec {
        root / "eds-bus",
        true,
        {},
        {{"HOME", home.string()}, {"XDG_CONFIG_HOME", config_home.string()}, {"XDG_DATA_HOME", data_home.string()},
            {"XDG_CACHE_HOME", (home / ".cache").string()}, {"XDG_RUNTIME_DIR", runtime.string()},
            {"GSETTINGS_BACKEND", "memory"}},
    });
}

bool RealEds::wait_for_sources() const
{
    GError* error = nullptr;
    auto* bus = g_dbus_connection_new_for_address_sync(address().c_str(),
        static_cast<GDBusConnectionFlags>(
            G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!bus) {
        g_clear_error(&error);
        return false;
    }
    const int limit = static_cast<int>(patience(std::chrono::seconds(60)).count());
    bool answered = false;
    if (GVariant* names
        = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "ListActivatableNames", nullptr, G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, limit, nullptr, nullptr)) {
        GVariantIter* iter = nullptr;
        const char* name = nullptr;
        g_variant_get(names, "(as)", &iter);
        while (!answered && g_variant_iter_next(iter, "&s", &name)) {
            if (!std::string_view(name).starts_with("org.gnome.evolution.dataserver.Sources")) continue;
            GVariant* reply = g_dbus_connection_call_sync(bus, name, "/org/gnome/evolution/dataserver/SourceManager",
                "org.freedesktop.DBus.ObjectManager", "GetManagedObjects", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE,
                limit, nullptr, nullptr);
            if (reply) {
                answered = true;
                g_variant_unref(reply);
            }
        }
        g_variant_iter_free(iter);
        g_variant_unref(names);
    }
    g_object_unref(bus);
    return answered;
}

} // namespace quendry::test
