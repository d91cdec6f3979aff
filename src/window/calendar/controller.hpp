// The Calendar controller: a worker of its own, the agenda fetch with the
// hidden calendars as its key, and a 100 ms pump that renders both canvases
// when the agenda or the computer's own events changed.
#pragma once

#include "core/ticker.hpp"
#include "page/calendar/local_agenda.hpp"
#include "page/calendar/request.hpp"
#include "page/calendar/state.hpp"
#include "page/common/page_fetch.hpp"
#include "window/calendar/view.hpp"

#include <adwaita.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace quendry::window::calendar {

using page::common::CredentialCell;
using AgendaFetch = page::common::PageFetch<page::calendar::Window, api::PageClientError, page::calendar::HiddenSet>;
using UtcClock = std::function<core::UtcInstant()>;

class CalendarController {
public:
    CalendarController(const CalendarPage& page, page::calendar::CalendarClient client, CredentialCell credential,
        page::calendar::LocalAgendaCell local, UtcClock clock);
    ~CalendarController();
    CalendarController(const CalendarController&) = delete;
    CalendarController& operator=(const CalendarController&) = delete;

    void tick();
    void on_refresh();
    void on_shown();
    void toggle_hidden(const std::string& key);
    void start_pump(const core::Ticker& ticker = core::main_loop_ticker());
    void stop();

    const page::calendar::AgendaState& state() const { return fetch_.slot(); }

private:
    AgendaFetch::TaskFactory request_task() const;
    void render_if_changed();

    CalendarPage page_;
    page::calendar::CalendarClient client_;
    page::calendar::LocalAgendaCell local_;
    UtcClock clock_;
    AgendaFetch fetch_;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> rendered_;
};

// None without a usable API address: the page then keeps its first look.
std::shared_ptr<CalendarController> init_controller(AdwApplicationWindow* window, const CalendarPage& page,
    const std::optional<std::string>& api_base_url, CredentialCell credential, page::calendar::LocalAgendaCell local,
    UtcClock clock = {}, bool start_pump = true);

} // namespace quendry::window::calendar
