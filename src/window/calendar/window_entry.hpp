// The Calendar page's row of the page table.
#pragma once

#include "window/calendar/controller.hpp"
#include "window/localsource/controller.hpp"
#include "window/page_row.hpp"

namespace quendry::window::calendar {

struct CalendarWindow {
    CalendarPage page;
    std::shared_ptr<CalendarController> controller;
    CredentialCell credential;
    page::calendar::LocalAgendaCell local;
    // The computer's own calendars: their block sits on this page, and their
    // controller starts and stops beside this page's.
    std::shared_ptr<localsource::LocalSources> local_sources;
};

PageRow page_row();

} // namespace quendry::window::calendar
