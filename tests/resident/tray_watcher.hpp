// A StatusNotifierWatcher for tests: it owns the watcher's name on the
// session bus from a thread and connection of its own, so the program's
// main thread may block on its answer, and records every item registered.
#pragma once

#include "support/bus_name.hpp"

#include <gio/gio.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quendry::test {

class TrayWatcher {
public:
    // Returns once the name is owned.
    TrayWatcher();
    ~TrayWatcher();
    TrayWatcher(const TrayWatcher&) = delete;
    TrayWatcher& operator=(const TrayWatcher&) = delete;

    // The service names registered so far, in order.
    std::vector<std::string> items() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

// A client connection of the test's own, for reading the item.
GDBusConnection* tray_client_bus();
// A property of the item, or null; the caller unrefs.
GVariant* item_property(GDBusConnection* bus, const std::string& name, const char* property);
// A dbusmenu method call; the reply or null.
GVariant* menu_call(GDBusConnection* bus, const std::string& name, const char* method, GVariant* parameters);
// The labels of the root's children ("-" for a separator), in order.
std::vector<std::string> menu_labels(GDBusConnection* bus, const std::string& name);
// Sends a "clicked" event for the entry with this label.
bool click_entry(GDBusConnection* bus, const std::string& name, const std::string& label);

// Polls `done` until it holds or the (patient) limit passes, iterating the
// default main context in between when `iterate` is set.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit, bool iterate);

} // namespace quendry::test
