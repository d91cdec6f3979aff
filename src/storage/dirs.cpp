/*
 * Resolves the program's XDG folders from environment values. A set XDG variable is used as the
 * base exactly as given; otherwise HOME plus the conventional subfolders is used. The program's
 * own parts are appended to either base.
 */
#include "storage/dirs.hpp"

#include <glib.h>

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

namespace quendry::storage {

namespace {

OptPath resolve(const OptText& xdg, const OptText& home, std::initializer_list<const char*> home_parts,
    std::initializer_list<const char*> tail)
{
    std::filesystem::path base;
    // With XDG_STATE_HOME unset and HOME=/home/u, the state folder is
    // /home/u/.local/state/quendry; with neither value there is none.
    if (xdg) {
        base = *xdg;
    } else if (home) {
        base = *home;
        for (auto* part : home_parts)
            base /= part;
    } else {
        return std::nullopt;
    }
    for (auto* part : tail)
        base /= part;
    return base;
}

} // namespace

OptText env_value(const char* name)
{
    const char* value = std::getenv(name);
    // The empty check makes an empty variable act like an unset one, so an empty XDG value falls
    // back to HOME.
    if (!value || !*value || !g_utf8_validate(value, -1, nullptr)) return std::nullopt;
    return std::string(value);
}

OptPath state_dir_from(const OptText& xdg_state_home, const OptText& home)
{
    return resolve(xdg_state_home, home, {".local", "state"}, {"quendry"});
}

OptPath state_dir()
{
    return state_dir_from(env_value("XDG_STATE_HOME"), env_value("HOME"));
}

OptPath config_dir_from(const OptText& xdg_config_home, const OptText& home)
{
    return resolve(xdg_config_home, home, {".config"}, {"quendry"});
}

OptPath config_dir()
{
    return config_dir_from(env_value("XDG_CONFIG_HOME"), env_value("HOME"));
}

OptPath default_copy_root(const OptText& xdg_data_home, const OptText& home)
{
    return resolve(xdg_data_home, home, {".local", "share"}, {"quendry", "localdata"});
}

AppDirs resolve_app_dirs()
{
    // HOME is read once and shared by all three folders.
    auto home = env_value("HOME");
    return AppDirs {
        .copy_root = default_copy_root(env_value("XDG_DATA_HOME"), home),
        .config = config_dir_from(env_value("XDG_CONFIG_HOME"), home),
        .state = state_dir_from(env_value("XDG_STATE_HOME"), home),
    };
}

bool remove_file_failed(const std::filesystem::path& path)
{
    // ENOENT means the file is already gone, which counts as success.
    return ::unlink(path.c_str()) != 0 && errno != ENOENT;
}

} // namespace quendry::storage
