// The tray item on the session bus: a StatusNotifierItem with its dbusmenu
// menu, served on a thread of its own with a connection of its own. A click
// on an entry sends the entry's command byte over the channel; the thread
// never touches anything else of the program.
#pragma once

#include "core/channel.hpp"

#include <cstdint>
#include <expected>
#include <memory>
#include <string>

namespace quendry::resident::tray {

struct TrayItem {
    std::string id;
    std::string title;
    std::string icon_name;
    std::string icon_theme_path;
};

// The item the program shows: its fixed texts and the installed icon folder.
TrayItem program_tray_item();

enum class TrayError { NoSessionBus, ExportFailed, NameTaken, NoWatcher };

inline constexpr const char* ITEM_PATH = "/StatusNotifierItem";
inline constexpr const char* MENU_PATH = "/MenuBar";
inline constexpr const char* WATCHER_NAME = "org.kde.StatusNotifierWatcher";
inline constexpr const char* WATCHER_PATH = "/StatusNotifierWatcher";

class TrayService {
public:
    struct State;

    // Connects, exports the item and its menu, and registers them with the
    // watcher before returning; on any failure the thread has already ended.
    static std::expected<std::unique_ptr<TrayService>, TrayError> start(
        TrayItem item, core::channel::Sender<std::uint8_t> commands);

    explicit TrayService(std::shared_ptr<State> state);
    TrayService(const TrayService&) = delete;
    TrayService& operator=(const TrayService&) = delete;
    // Asks the service to shut down, without waiting for it.
    ~TrayService();

    // The well-known name the item was registered under.
    const std::string& bus_name() const;
    // Asks the service to withdraw the item and end its thread; returns at
    // once. Later calls do nothing.
    void shutdown();

private:
    std::shared_ptr<State> state_;
};

} // namespace quendry::resident::tray
