#include "window/ui_glue/shutdown.hpp"

#include "core/gobj.hpp"

namespace quendry::window::ui_glue {

namespace {

ShutdownObserver& observer()
{
    static ShutdownObserver instance;
    return instance;
}

} // namespace

std::string_view shutdown_step_name(ShutdownStep step)
{
    switch (step) {
    case ShutdownStep::Navigation:
        return "navigation";
    case ShutdownStep::Understory:
        return "understory";
    case ShutdownStep::Metric:
        return "metric";
    case ShutdownStep::Sources:
        return "sources";
    case ShutdownStep::Money:
        return "money";
    case ShutdownStep::Calendar:
        return "calendar";
    case ShutdownStep::LocalSource:
        return "localsource";
    case ShutdownStep::People:
        return "people";
    case ShutdownStep::Places:
        return "places";
    case ShutdownStep::Chat:
        return "chat";
    case ShutdownStep::Privacy:
        return "privacy";
    case ShutdownStep::Resident:
        return "resident";
    }
    return "";
}

void connect_app_shutdown(GApplication* application, ShutdownStep step, std::function<void()> handler)
{
    core::gobj::connect<void(GApplication*)>(
        application, "shutdown", [step, handler = std::move(handler)](GApplication*) {
            if (observer()) observer()(step);
            handler();
        });
}

void set_shutdown_observer(ShutdownObserver next)
{
    observer() = std::move(next);
}

} // namespace quendry::window::ui_glue
