#include "account/auth/phone_library/load.hpp"

#include <dlfcn.h>

#include <mutex>
#include <optional>

namespace quendry::account::auth::phone_library {

namespace {

std::mutex folder_mutex;
std::optional<std::filesystem::path> chosen_folder;

std::optional<std::filesystem::path> module_folder()
{
    {
        std::lock_guard lock(folder_mutex);
        if (chosen_folder) return chosen_folder;
    }
    // The window program's real folder, links resolved: the build folder, the
    // installed private folder or the AppImage's, wherever it was started from.
    std::error_code error;
    auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !self.is_absolute()) return std::nullopt;
    return self.parent_path();
}

std::expected<const Calls*, LoadError> check_entry(EntryPoint entry)
{
    if (!entry) return std::unexpected(LoadError::Unusable);
    const Calls* calls = entry();
    if (!calls || calls->version != CALLS_VERSION || !calls->calling_code || !calls->parse)
        return std::unexpected(LoadError::Unusable);
    return calls;
}

std::expected<const Calls*, LoadError> load()
{
    auto folder = module_folder();
    if (!folder) return std::unexpected(LoadError::Missing);
    const auto path = *folder / MODULE_FILE;
    // Never closed: the library's static data lives until the process ends,
    // and a library with C++ static objects is not safe to unload.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return std::unexpected(LoadError::Missing);
    auto entry = reinterpret_cast<EntryPoint>(::dlsym(handle, ENTRY_POINT));
    return check_entry(entry);
}

} // namespace

void use_folder(std::filesystem::path folder)
{
    std::lock_guard lock(folder_mutex);
    chosen_folder = std::move(folder);
}

std::expected<const Calls*, LoadError> calls()
{
    static const auto loaded = load();
    return loaded;
}

} // namespace quendry::account::auth::phone_library
