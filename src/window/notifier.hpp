// The two desktop notices and the power-saver question of the background
// refresh.
#pragma once

#include "core/gobj.hpp"

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string_view>

namespace quendry::window {

enum class NoticeKind { BackgroundModeExplainer, RefreshFailing };

struct NoticeText {
    std::string_view id;
    std::string_view title;
    std::string_view body;
    std::string_view default_action;
};

const NoticeText& notice_text(NoticeKind kind);

class Notifier {
public:
    virtual ~Notifier() = default;
    // A notice with the same id replaces the one shown.
    virtual void show(NoticeKind kind) = 0;
    virtual void withdraw(NoticeKind kind) = 0;
};

// Raises the notices through the application's notification support.
std::shared_ptr<Notifier> application_notifier(GApplication* application);

class PowerSaverProbe {
public:
    virtual ~PowerSaverProbe() = default;
    // Asked anew each time; no answer is kept.
    virtual bool power_saver_enabled() const = 0;
    // `changed` runs on the main thread whenever the answer may have
    // changed; a probe that never changes never calls it.
    virtual void on_change(std::function<void()> changed) { (void)changed; }
};

// Always answers no; stands in until the system monitor is taken.
std::unique_ptr<PowerSaverProbe> null_power_probe();
std::unique_ptr<PowerSaverProbe> power_profile_probe(core::gobj::Ref<GPowerProfileMonitor> monitor);

} // namespace quendry::window
