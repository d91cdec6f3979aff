#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace quendry::storage {

using OptPath = std::optional<std::filesystem::path>;
using OptText = std::optional<std::string>;

// The value of an environment variable; one that is unset, empty or not
// valid UTF-8 counts as none.
OptText env_value(const char* name);

// "quendry" in XDG_STATE_HOME, else in .local/state under HOME, else none.
OptPath state_dir_from(const OptText& xdg_state_home, const OptText& home);
OptPath state_dir();

// "quendry" in XDG_CONFIG_HOME, else in .config under HOME, else none.
OptPath config_dir_from(const OptText& xdg_config_home, const OptText& home);
OptPath config_dir();

// "quendry/localdata" in XDG_DATA_HOME, else in .local/share under HOME.
OptPath default_copy_root(const OptText& xdg_data_home, const OptText& home);

// The folders that removing all local data clears, resolved at call time.
struct AppDirs {
    OptPath copy_root;
    OptPath config;
    OptPath state;
};
AppDirs resolve_app_dirs();

// True only when the removal failed for a reason other than a missing file.
bool remove_file_failed(const std::filesystem::path& path);

} // namespace quendry::storage
