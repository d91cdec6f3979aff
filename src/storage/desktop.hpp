// desktop.json in the configuration directory: five desktop preferences.
#pragma once

#include "core/record/codec.hpp"
#include "storage/io_error.hpp"

#include <filesystem>

namespace quendry::storage {

struct DesktopPrefs {
    bool keep_running = false;
    bool notifications = false;
    bool launch_at_login = false;
    bool background_explained = false;
    bool background_notice_shown = false;

    bool operator==(const DesktopPrefs&) const = default;

    static constexpr std::string_view record_name = "DesktopPrefs";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("keep_running", &DesktopPrefs::keep_running),
            defaulted("notifications", &DesktopPrefs::notifications),
            defaulted("launch_at_login", &DesktopPrefs::launch_at_login),
            defaulted("background_explained", &DesktopPrefs::background_explained),
            defaulted("background_notice_shown", &DesktopPrefs::background_notice_shown)};
    }
};

// Never fails: anything that does not read as the record gives all false.
DesktopPrefs read_desktop_prefs(const std::filesystem::path& dir);
DesktopPrefs load_desktop_prefs();

IoResult<> write_desktop_prefs(const std::filesystem::path& dir, const DesktopPrefs& prefs);
// Fails when no configuration directory resolves.
IoResult<> save_desktop_prefs(const DesktopPrefs& prefs);

} // namespace quendry::storage
