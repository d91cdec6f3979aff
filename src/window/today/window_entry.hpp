// The Today page's row of the page table: the page is built with the other
// pages, its controller once the window exists, and both stay in the
// window's page slot until the window goes.
#pragma once

#include "window/page_row.hpp"
#include "window/today/controller.hpp"

#include <adwaita.h>

namespace quendry::window::today {

struct TodayWindow {
    TodayPage page;
    TodayHandle handle;
    CredentialCell credential;
    LastSuccessCell last_success;
};

PageRow page_row();

// Null for a window without a Today page.
TodayWindow* today_of(GtkWindow* window);

} // namespace quendry::window::today
