// The application hold taken while the program keeps running without its
// window. The guard holds the application weakly so it never keeps a
// finished application alive; releasing happens once.
#pragma once

#include "core/gobj.hpp"

#include <gio/gio.h>

#include <memory>
#include <optional>

namespace quendry::window::ui_glue {

class HoldGuard {
public:
    explicit HoldGuard(GApplication* application)
        : application_(application)
    {
    }
    HoldGuard(const HoldGuard&) = delete;
    HoldGuard& operator=(const HoldGuard&) = delete;
    ~HoldGuard() { release(); }

    // Releases the hold when the application still exists; later calls do
    // nothing.
    void release();

private:
    core::gobj::WeakRef<GApplication> application_;
    bool released_ = false;
};

std::unique_ptr<HoldGuard> application_hold(GApplication* application);

// The shared cell that holds the guard while the application is held.
using HoldCell = std::shared_ptr<std::unique_ptr<HoldGuard>>;

} // namespace quendry::window::ui_glue
