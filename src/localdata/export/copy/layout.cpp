#include "localdata/export/copy/layout.hpp"

#include "storage/atomic_writer.hpp"

#include <glib.h>

namespace quendry::localdata::export_::copy {

namespace {

bool is_lower_hex(std::string_view text)
{
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

bool is_utf8(std::string_view text)
{
    return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

} // namespace

std::optional<std::filesystem::path> default_copy_root(
    const storage::OptText& xdg_data_home, const storage::OptText& home)
{
    return storage::default_copy_root(xdg_data_home, home);
}

LocalDirs local_dirs_from_env()
{
    auto home = storage::env_value("HOME");
    auto data = storage::env_value("XDG_DATA_HOME");
    auto config = storage::env_value("XDG_CONFIG_HOME");
    return {
        .copy_root = default_copy_root(data, home).value_or(std::filesystem::path {}),
        .config_dir = storage::config_dir_from(config, home).value_or(std::filesystem::path {}),
    };
}

bool is_plain_absolute_path(std::string_view path)
{
    if (!is_utf8(path) || path.empty() || path.front() != '/') return false;
    std::string_view rest = path.substr(1);
    while (true) {
        auto slash = rest.find('/');
        auto piece = rest.substr(0, slash);
        if (piece.empty() || piece == "." || piece == "..") return false;
        if (slash == std::string_view::npos) return true;
        rest = rest.substr(slash + 1);
    }
}

std::optional<CopyPlace> copy_location(const std::filesystem::path& root, const std::optional<std::string>& location)
{
    if (!location) return CopyPlace {.root = root, .folder = root, .chosen = false};
    std::string_view text = *location;
    auto slash = text.rfind('/');
    if (slash == std::string_view::npos || text.substr(slash + 1) != CHOSEN_FOLDER_NAME) return std::nullopt;
    if (!is_plain_absolute_path(text)) return std::nullopt;
    return CopyPlace {.root = root, .folder = std::filesystem::path(*location), .chosen = true};
}

bool is_dataset_file_name(std::string_view name)
{
    if (name.empty() || name.size() > 255) return false;
    if (name.find_first_of("/\\:") != std::string_view::npos) return false;
    if (name.front() == '.') return false;
    if (!is_utf8(name)) return false;
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos || name.substr(dot + 1) != "json") return false;
    return name != "manifest.json" && name != "current.json" && name != "profile.json";
}

std::string_view file_stem(std::string_view name)
{
    auto dot = name.rfind('.');
    return dot == std::string_view::npos ? name : name.substr(0, dot);
}

bool is_namespace_key(std::string_view text)
{
    return text.size() == 24 && is_lower_hex(text);
}

std::optional<std::string_view> generation_namespace(std::string_view name)
{
    auto dash = name.rfind('-');
    if (dash == std::string_view::npos) return std::nullopt;
    return name.substr(0, dash);
}

bool is_generation_of(std::string_view name, std::string_view expected)
{
    auto ns = generation_namespace(name);
    if (!ns || *ns != expected) return false;
    auto suffix = name.substr(ns->size() + 1);
    return suffix.size() == 16 && is_lower_hex(suffix);
}

bool is_generation_name(std::string_view name)
{
    auto ns = generation_namespace(name);
    return ns && is_namespace_key(*ns) && is_generation_of(name, *ns);
}

storage::IoResult<std::string> new_generation_name(std::string_view namespace_key)
{
    auto suffix = storage::random_hex_suffix(8);
    if (!suffix) return std::unexpected(suffix.error());
    return std::string(namespace_key) + "-" + *suffix;
}

std::filesystem::path staging_dir(const std::filesystem::path& folder, std::string_view namespace_key)
{
    return folder / (std::string(namespace_key) + "-incoming");
}

} // namespace quendry::localdata::export_::copy
