// The Today controller: a worker of its own, a 100 ms pump that drains the
// results, follows the sign-in, applies the card commands, asks the refresh
// gate and renders when the (generation, arrangement revision) pair moved.
#pragma once

#include "core/secure_string.hpp"
#include "core/ticker.hpp"
#include "onboarding/first_run.hpp"
#include "page/common/page_fetch.hpp"
#include "page/today/request.hpp"
#include "page/today/state.hpp"
#include "window/notifier.hpp"
#include "window/today/arrangement.hpp"
#include "window/today/resident.hpp"
#include "window/today/view.hpp"

#include <adwaita.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quendry::window::today {

using page::common::CredentialCell;
using TodayFetch = page::common::PageFetch<page::today::TodayPayload, page::today::PartError, std::monostate,
    page::today::TodayMessage>;

// What the controller reads from the outside world; tests replace them.
struct Clocks {
    Clock monotonic;
    std::function<page::common::LocalDateTime()> wall;
    std::function<double()> jitter;
    core::Ticker ticker = core::main_loop_ticker();
};
Clocks system_clocks();

class TodayController;

struct TodayHandle {
    ResidentContext resident;
    std::shared_ptr<TodayController> controller; // none without an API address
};

TodayHandle init_controller(AdwApplicationWindow* window, const TodayPage& page,
    const std::optional<std::string>& api_base_url, CredentialCell credential, std::shared_ptr<Notifier> notifier,
    std::shared_ptr<bool> window_visible, std::shared_ptr<bool> notifications_enabled,
    std::shared_ptr<quendry::onboarding::FirstRunState> first_run, LastSuccessCell last_success,
    Clocks clocks = system_clocks(), bool start_pump = true);

void teardown(TodayHandle& handle);

class TodayController {
public:
    TodayController(const TodayPage& page, page::today::TodayClient client, CredentialCell credential,
        ResidentContext resident, std::shared_ptr<quendry::onboarding::FirstRunState> first_run, Clocks clocks);
    ~TodayController();
    TodayController(const TodayController&) = delete;
    TodayController& operator=(const TodayController&) = delete;

    // One pump tick; the timer calls it, tests may too.
    void tick();
    // The "win.refresh" handler: nothing while loading or signed out.
    void on_refresh();
    void start_pump();
    void stop();
    // Brings the tick back for at least one round.
    void wake() { fetch_.pump().wake(); }

    const page::today::TodayState& state() const { return fetch_.slot(); }
    const Arrangement& arrangement() const { return *arrangement_; }
    const TodayView& view() const { return *page_.view; }

private:
    TodayFetch::TaskFactory request_task() const;
    void observe(const page::today::TodayMessage& message);
    void follow_sign_in(page::today::Instant now);
    void render_if_changed(bool command_accepted);
    // Whether the tick has work without a job out: the page on screen (its
    // status line), a record command, a refresh the schedule wants now.
    bool busy() const;
    // Sets the timer that brings the tick back when the schedule falls due.
    void plan_next_due(page::today::Instant now);

    TodayPage page_;
    page::today::TodayClient client_;
    ResidentContext resident_;
    std::shared_ptr<quendry::onboarding::FirstRunState> first_run_;
    Clocks clocks_;
    ArrangementCell arrangement_;
    // The account whose answer arrived during the current drain.
    std::optional<std::int64_t> answered_account_;
    TodayFetch fetch_;
    std::optional<page::today::Instant> next_due_;
    core::gobj::SourceId next_due_timer_;
};

} // namespace quendry::window::today
