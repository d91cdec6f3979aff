#include "storage/account_entries.hpp"

namespace quendry::storage {

std::optional<std::set<std::string>> damaged_members(const core::json::Document& doc, std::size_t depth)
{
    std::set<std::string> damaged;
    for (const auto& path : doc.duplicates) {
        if (path.size() <= depth) return std::nullopt;
        damaged.insert(path[depth]);
    }
    return damaged;
}

} // namespace quendry::storage
