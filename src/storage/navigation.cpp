#include "storage/navigation.hpp"

#include "storage/state_file.hpp"

namespace quendry::storage {

NavRecord load_navigation_file(const std::optional<std::filesystem::path>& state_dir)
{
    if (!state_dir) return {};
    auto bytes = read_state_file(*state_dir / "navigation.json", NAVIGATION_MAX_BYTES);
    if (!bytes) return {};
    auto record = core::record::decode<NavRecord>(*bytes);
    if (!record) return {};
    if (record->destination && !is_valid_view_id(*record->destination)) record->destination.reset();
    if (record->canvases.size() > NAVIGATION_MAX_CANVASES) {
        record->canvases.clear();
    } else {
        std::erase_if(record->canvases,
            [](const auto& member) { return !is_valid_view_id(member.first) || !is_valid_view_id(member.second); });
    }
    return std::move(*record);
}

IoResult<> save_navigation_file(const std::optional<std::filesystem::path>& state_dir, const NavRecord& record)
{
    if (!state_dir) return {};
    return write_state_file(*state_dir, "navigation.json", core::record::encode_pretty(record));
}

} // namespace quendry::storage
