// The Today controller: a worker of its own, a 100 ms pump that drains the
// results, follows the sign-in, applies the card commands, asks the refresh
// gate and renders when the (generation, arrangement revision) pair moved.
#pragma once

#include "core/secure_string.hpp"
#include "onboarding/first_run.hpp"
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

// The window's credential: the signed-in device credential, or nothing.
using CredentialCell = std::shared_ptr<std::optional<core::SecretString>>;

// What the controller reads from the outside world; tests replace them.
struct Clocks {
    Clock monotonic;
    std::function<window::page_text::LocalDateTime()> wall;
    std::function<double()> jitter;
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

    const page::today::TodayState& state() const { return state_; }
    const Arrangement& arrangement() const { return *arrangement_; }
    const TodayView& view() const { return *page_.view; }

private:
    void submit_refresh(const core::SecretString& credential);
    void follow_sign_in(page::today::Instant now);
    void render_if_changed(bool command_accepted);

    TodayPage page_;
    page::today::TodayClient client_;
    CredentialCell credential_;
    std::optional<core::SecretString> last_seen_;
    ResidentContext resident_;
    std::shared_ptr<quendry::onboarding::FirstRunState> first_run_;
    Clocks clocks_;
    page::today::TodayState state_;
    ArrangementCell arrangement_;
    struct Channel;
    std::unique_ptr<Channel> channel_;
    core::gobj::SourceId timer_;
};

} // namespace quendry::window::today
