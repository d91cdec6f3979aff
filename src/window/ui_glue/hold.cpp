#include "window/ui_glue/hold.hpp"

namespace quendry::window::ui_glue {

void HoldGuard::release()
{
    if (released_) return;
    released_ = true;
    if (auto application = application_.upgrade()) g_application_release(application.get());
    application_ = core::gobj::WeakRef<GApplication>();
}

std::unique_ptr<HoldGuard> application_hold(GApplication* application)
{
    g_application_hold(application);
    return std::make_unique<HoldGuard>(application);
}

} // namespace quendry::window::ui_glue
