// The tray item's fixed texts and its menu, free of any toolkit: the tray
// service serves them, the window side turns a clicked entry's byte into an
// action.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quendry::resident::tray {

// The byte an activated menu entry sends to the main thread.
enum class TrayCommand : std::uint8_t { Show = 0, SyncNow = 1, Settings = 2, Quit = 3 };

std::optional<TrayCommand> tray_command_from_byte(std::uint8_t byte);

struct TrayMenuEntry {
    // The dbusmenu item id: the entry's position, counted from 1.
    std::int32_t id;
    std::string_view label;
    // None for the separator.
    std::optional<TrayCommand> command;
};

inline constexpr std::array<TrayMenuEntry, 5> TRAY_MENU {{
    {1, "Show Quendry", TrayCommand::Show},
    {2, "Sync now", TrayCommand::SyncNow},
    {3, "Settings", TrayCommand::Settings},
    {4, "", std::nullopt},
    {5, "Quit", TrayCommand::Quit},
}};

const TrayMenuEntry* tray_menu_entry(std::int32_t id);

inline constexpr std::string_view TRAY_ITEM_ID = "health.quendry.Quendry";
inline constexpr std::string_view TRAY_TITLE = "Quendry";
inline constexpr std::string_view TRAY_ICON_NAME = "health.quendry.Quendry-symbolic";

} // namespace quendry::resident::tray
