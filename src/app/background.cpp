#include "app/background.hpp"

#include "app/update/self_update.hpp"
#include "window/mod.hpp"

namespace quendry::app {

void start_background_services(AdwApplicationWindow* window)
{
    if (auto handles = window::handles_of(GTK_WINDOW(window))) update::start_self_update(handles->toast_overlay.get());
}

} // namespace quendry::app
