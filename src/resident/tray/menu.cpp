#include "resident/tray/menu.hpp"

namespace quendry::resident::tray {

std::optional<TrayCommand> tray_command_from_byte(std::uint8_t byte)
{
    if (byte > static_cast<std::uint8_t>(TrayCommand::Quit)) return std::nullopt;
    return static_cast<TrayCommand>(byte);
}

const TrayMenuEntry* tray_menu_entry(std::int32_t id)
{
    for (const auto& entry : TRAY_MENU) {
        if (entry.id == id) return &entry;
    }
    return nullptr;
}

} // namespace quendry::resident::tray
