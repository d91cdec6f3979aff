// The part of the Today controller that keeps working while the window is
// hidden: the refresh gate, the last full success, the failure streak with
// its one desktop notice, the power-saver probe and the zone report hook.
#pragma once

#include "core/secure_string.hpp"
#include "page/today/gate.hpp"
#include "window/notifier.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace quendry::window::today {

using page::today::Instant;
using Clock = std::function<Instant()>;

// The background reports' sender as the Today page uses it.
class ReportSink {
public:
    virtual ~ReportSink() = default;
    virtual void report_zone(const core::SecretString& credential) = 0;
    virtual void cancel_reports() = 0;
};

using LastSuccessCell = std::shared_ptr<std::optional<Instant>>;

struct ResidentState {
    page::today::RefreshGate gate {};
    LastSuccessCell last_success;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> last_rendered {};
    std::uint32_t notice_failures = 0;
    bool failing = false;
    bool notice_shown = false;
    std::shared_ptr<Notifier> notifier;
    std::shared_ptr<bool> window_visible;
    std::shared_ptr<bool> notifications_enabled;
    std::unique_ptr<PowerSaverProbe> power_saver = null_power_probe();
    std::shared_ptr<ReportSink> report_sink {};
    Clock clock;
    // Brings the Today tick back when the schedule or the power profile
    // changed; set by the controller.
    std::function<void()> wake {};
};

using ResidentContext = std::shared_ptr<ResidentState>;

ResidentContext new_resident_context(std::shared_ptr<Notifier> notifier, std::shared_ptr<bool> window_visible,
    std::shared_ptr<bool> notifications_enabled, LastSuccessCell last_success, Clock clock);

void set_power_monitor(const ResidentContext& context, std::unique_ptr<PowerSaverProbe> probe);
void set_report_sink(const ResidentContext& context, std::shared_ptr<ReportSink> sink);
bool power_saver_active(const ResidentContext& context);
void send_zone_report(const ResidentContext& context, const core::SecretString& credential);
void record_refresh_outcome(const ResidentContext& context, Instant now, page::today::ScheduleOutcome schedule_outcome,
    page::today::NoticeOutcome notice_outcome, double jitter);
void reset_resident_context(const ResidentContext& context);
// The window was shown: it takes the notice's place, and refreshes unless
// the last full success is under 300 s old.
void refresh_on_map(const ResidentContext& context);
// Resume or a network change: a background refresh 10 s from now.
void schedule_wake_refresh(const ResidentContext& context);

} // namespace quendry::window::today
