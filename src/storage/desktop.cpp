/*
 * Loads and stores desktop.json in the configuration folder. Reading never fails: a missing,
 * unreadable or undecodable file, or a folder that does not resolve, gives the default all-false
 * preferences.
 */
#include "storage/desktop.hpp"

#include "storage/dirs.hpp"
#include "storage/state_file.hpp"

namespace quendry::storage {

DesktopPrefs read_desktop_prefs(const std::filesystem::path& dir)
{
    auto bytes = read_state_file(dir / "desktop.json");
    if (!bytes) return {};
    auto prefs = core::record::decode<DesktopPrefs>(*bytes);
    return prefs ? *prefs : DesktopPrefs {};
}

DesktopPrefs load_desktop_prefs()
{
    auto dir = config_dir();
    return dir ? read_desktop_prefs(*dir) : DesktopPrefs {};
}

IoResult<> write_desktop_prefs(const std::filesystem::path& dir, const DesktopPrefs& prefs)
{
    // The record is written whole, so every field is replaced together.
    return write_state_file(dir, "desktop.json", core::record::encode_pretty(prefs));
}

IoResult<> save_desktop_prefs(const DesktopPrefs& prefs)
{
    auto dir = config_dir();
    if (!dir) return std::unexpected(IoError::not_found("no XDG config directory could be resolved"));
    return write_desktop_prefs(*dir, prefs);
}

} // namespace quendry::storage
