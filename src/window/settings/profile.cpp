/*
 * Drives the Profile settings subpage. build_profile_controller wires a shared controller to the
 * subpage's signals, and start_profile_fetch runs the request on a worker. A channel pump hands
 * each reply back to apply_profile_message on the main thread. A reply is kept only if its request
 * number and sign-in counter both still match. render_profile turns the credential and kept result
 * into one of the stack's named views, and every signal closure holds the controller only weakly.
 */
#include "window/settings/profile.hpp"

#include "core/channel_pump.hpp"
#include "core/job/submit.hpp"
#include "core/main_thread.hpp"
#include "page/settings/account.hpp"
#include "window/ui_glue/launch.hpp"
#include "window/ui_glue/widgets.hpp"

namespace quendry::window::settings {

using core::gobj::connect;

namespace {

void set_subtitle(const Ref<AdwActionRow>& row, const std::string& text)
{
    adw_action_row_set_subtitle(row.get(), text.c_str());
}

void fill_rows(const ProfileSectionWidgets& w, const page::settings::ProfileOut& profile)
{
    // profile_rows formats the whole profile at once, and each text becomes the subtitle of its
    // matching row.
    auto rows = page::settings::profile_rows(profile);
    set_subtitle(w.name, rows.name);
    set_subtitle(w.handle, rows.handle);
    set_subtitle(w.region, rows.region);
    set_subtitle(w.time_zone, rows.time_zone);
    set_subtitle(w.account, rows.account);
    set_subtitle(w.wearable, rows.wearable);
    set_subtitle(w.morning_recap, rows.morning_recap);
    set_subtitle(w.env_briefings, rows.env_briefings);
    set_subtitle(w.correspondence, rows.correspondence);
}

void open_ask_page(ProfileController& profile)
{
    // The window is held weakly, so it may be gone. The action is looked up first, so a missing
    // "nav-chat" is skipped rather than activated.
    auto window = profile.window.upgrade();
    if (window && ui_glue::lookup_action(G_ACTION_MAP(window.get()), "nav-chat")) {
        ui_glue::activate_action(G_ACTION_GROUP(window.get()), "nav-chat");
    }
}

// A result made for another account is not this account's profile.
void forget_other_sign_in(ProfileController& profile)
{
    // Example: a result fetched under counter 3, with the counter now at 4, is dropped. Clearing
    // started lets the next showing fetch again.
    if (profile.result_sign_in == profile.sign_in_counter->load()) return;
    profile.result.reset();
    profile.started = false;
    profile.result_sign_in = profile.sign_in_counter->load();
}

} // namespace

ProfileRef build_profile_controller(AdwApplicationWindow* window, const SettingsPage& page, AdwToastOverlay* toasts,
    std::optional<std::string_view> api_base_url, std::optional<std::string> web_login_link,
    page::common::CredentialCell credential, page::common::CredentialEpoch sign_in_counter)
{
    core::assert_main_thread();
    auto profile = std::make_shared<ProfileController>();
    profile->window = core::gobj::WeakRef<AdwApplicationWindow>(window);
    profile->widgets = page.profile;
    if (toasts) profile->toasts = Ref<AdwToastOverlay>::retain(toasts);
    profile->credential = std::move(credential);
    profile->sign_in_counter = std::move(sign_in_counter);
    profile->result_sign_in = profile->sign_in_counter->load();
    gtk_widget_set_visible(GTK_WIDGET(profile->widgets.browser.get()), web_login_link.has_value());
    // Without an API base URL there is no client, worker or pump, no signal is connected and
    // nothing is rendered, so the subpage keeps the state it was built with.
    if (!api_base_url) return profile;

    profile->client = page::settings::new_client(*api_base_url);
    profile->worker = core::spawn_worker();
    auto [sender, receiver] = core::channel::make_channel<ProfileSectionMessage>();
    profile->results = std::move(sender);
    std::weak_ptr<ProfileController> weak = profile;
    // Worker replies are drained on the main thread every PAGE_PUMP_MS. Through the weak pointer,
    // replies arriving after the controller is gone are dropped.
    profile->pump = core::channel::start_pump<ProfileSectionMessage>(
        std::move(receiver), core::channel::PAGE_PUMP_MS, [weak](ProfileSectionMessage message) {
            if (auto p = weak.lock()) apply_profile_message(*p, std::move(message));
        });

    connect<void(AdwNavigationPage*)>(page.nav.profile.get(), "showing", [weak](AdwNavigationPage*) {
        if (auto p = weak.lock()) profile_showing(*p);
    });
    connect<void(GtkButton*)>(profile->widgets.retry.get(), "clicked", [weak](GtkButton*) {
        if (auto p = weak.lock()) retry_profile(*p);
    });
    for (auto* row : {profile->widgets.reminders.get(), profile->widgets.ask.get()}) {
        connect<void(AdwActionRow*)>(row, "activated", [weak](AdwActionRow*) {
            if (auto p = weak.lock()) open_ask_page(*p);
        });
    }
    if (web_login_link) {
        connect<void(AdwActionRow*)>(
            profile->widgets.browser.get(), "activated", [weak, link = *web_login_link](AdwActionRow*) {
                auto p = weak.lock();
                if (!p) return;
                auto window = p->window.upgrade();
                // Without a live window the launch gets no parent.
                ui_glue::launch_uri(window ? GTK_WINDOW(window.get()) : nullptr, p->toasts.get(), link);
            });
    }
    render_profile(*profile);
    return profile;
}

void profile_showing(ProfileController& profile)
{
    core::assert_main_thread();
    forget_other_sign_in(profile);
    if (!profile.started) start_profile_fetch(profile);
    render_profile(profile);
}

void start_profile_fetch(ProfileController& profile)
{
    core::assert_main_thread();
    const auto& credential = *profile.credential;
    // With no credential or client nothing starts and started stays false, so the next showing
    // tries again.
    if (!credential || !profile.client) return;
    profile.started = true;
    // fetch_add returns the old value, so with the counter at 0 this is request 1 and the counter
    // now reads 1. Any request still in flight stops matching.
    auto number = profile.request_number->fetch_add(1) + 1;
    auto sign_in = profile.sign_in_counter->load();
    profile.result_sign_in = sign_in;
    // The init-captures copy the client and credential into the job, so the worker never reads the
    // controller.
    core::job::submit_plain<ProfileSectionMessage>(profile.worker, profile.results,
        [client = *profile.client, credential = *credential, number, sign_in](
            const core::CancelToken& cancel) -> ProfileSectionMessage {
            return ProfileSectionMessage {
                number, sign_in, page::settings::fetch_profile(client, credential.expose(), cancel)};
        });
}

void retry_profile(ProfileController& profile)
{
    core::assert_main_thread();
    // Clearing first means this render no longer reflects the old outcome. If start_profile_fetch
    // then returns early, the result stays empty.
    profile.result.reset();
    render_profile(profile);
    start_profile_fetch(profile);
}

void apply_profile_message(ProfileController& profile, ProfileSectionMessage message)
{
    core::assert_main_thread();
    // Only the latest request counts: a retry during a fetch makes the first reply stale. A
    // sign-in change after the request started also drops it.
    if (message.number != profile.request_number->load()) return;
    if (message.sign_in != profile.sign_in_counter->load()) return;
    profile.result = std::move(message.outcome);
    profile.result_sign_in = message.sign_in;
    render_profile(profile);
}

void render_profile(ProfileController& profile)
{
    core::assert_main_thread();
    auto state = page::settings::profile_view_state(profile.credential->has_value(), profile.result);
    const auto& w = profile.widgets;
    if (state.view == page::settings::ProfileView::Failed) {
        adw_status_page_set_description(w.failed.get(), state.text.c_str());
    }
    // Loaded must only come with a kept result holding a profile, since both the optional and the
    // result are dereferenced here.
    if (state.view == page::settings::ProfileView::Loaded) fill_rows(w, **profile.result);
    // The name must match a stack child added in build_profile_section, such as "loaded" or
    // "failed".
    gtk_stack_set_visible_child_name(w.stack.get(), std::string(page::settings::profile_view_name(state.view)).c_str());
}

} // namespace quendry::window::settings
