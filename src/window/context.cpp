#include "window/context.hpp"

namespace quendry::window {

ContextRef new_window_context(GApplication* application, const storage::OptPath& state_dir)
{
    auto context = std::make_shared<WindowContext>();
    context->state_dir = state_dir;
    context->addresses = api::read_base_addresses();
    context->desktop_prefs = std::make_shared<storage::DesktopPrefs>(storage::load_desktop_prefs());
    context->notifications_allowed = std::make_shared<bool>(context->desktop_prefs->notifications);
    context->notifier = application ? application_notifier(application) : nullptr;
    context->badge = sidebar::new_attention_badge();
    context->toast_overlay = core::gobj::Ref<AdwToastOverlay>::sink(ADW_TOAST_OVERLAY(adw_toast_overlay_new()));
    context->first_run = onboarding::new_first_run_state(state_dir);
    return context;
}

} // namespace quendry::window
