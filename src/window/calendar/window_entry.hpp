// The Calendar page's row of the page table.
#pragma once

#include "window/calendar/controller.hpp"
#include "window/page_table.hpp"

namespace quendry::window::calendar {

struct CalendarWindow {
    CalendarPage page;
    std::shared_ptr<CalendarController> controller;
    CredentialCell credential;
    page::calendar::LocalAgendaCell local;
};

PageRow page_row();

} // namespace quendry::window::calendar
