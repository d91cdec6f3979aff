#include "localdata/eds/service_name.hpp"

#include <charconv>
#include <cstdint>

namespace quendry::localdata::eds {

namespace {

std::optional<std::uint64_t> version_after(std::string_view name, std::string_view prefix)
{
    if (!name.starts_with(prefix)) return std::nullopt;
    const std::string_view rest = name.substr(prefix.size());
    if (rest.empty()) return std::nullopt;
    for (const char c : rest)
        if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    if (ec != std::errc() || end != rest.data() + rest.size()) return std::nullopt;
    return value;
}

} // namespace

std::optional<std::string> highest_versioned_name(const std::vector<std::string>& names, std::string_view prefix)
{
    std::optional<std::string> best;
    std::uint64_t best_version = 0;
    for (const auto& name : names) {
        const auto version = version_after(name, prefix);
        if (!version) continue;
        if (!best || *version >= best_version) {
            best = name;
            best_version = *version;
        }
    }
    return best;
}

std::optional<std::string> pick_bus_name(const std::vector<std::string>& names, std::string_view prefix)
{
    return highest_versioned_name(names, prefix);
}

} // namespace quendry::localdata::eds
