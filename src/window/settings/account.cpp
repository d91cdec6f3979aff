/*
 * Drives the settings page's account section: the AI-processing switch, the signed-in profile
 * subtitle and the delete-account row. Network calls run as jobs on a worker and post typed
 * messages back over a channel. A pump on the main thread applies those messages and checks the
 * credential cell each round. Each job records the sign-in counter it started under, and its reply
 * is ignored once the counter has moved on. An AccountCache keeps the handle and AI choice for the
 * current sign-in, so mapping the page redraws it without a fetch.
 */
#include "window/settings/account.hpp"

#include "core/channel_pump.hpp"
#include "core/job/submit.hpp"
#include "core/main_thread.hpp"
#include "window/ui_glue/alerts.hpp"
#include "window/ui_glue/toast.hpp"
#include "window/ui_glue/widgets.hpp"

#include <string>

namespace quendry::window::settings {

using core::gobj::connect;
using page::settings::AiChoice;

namespace {

constexpr const char* SAVING_SUBTITLE = "Saving…";
constexpr const char* REQUESTING_DELETION_SUBTITLE = "Requesting deletion…";
constexpr const char* DELETION_NOTICE
    = "Your account is scheduled for deletion. Signing in again before it's erased cancels it.";

std::uint64_t current(const AccountController& account)
{
    return account.sign_in_counter->load();
}

bool in_flight_now(const AccountController& account, const std::optional<std::uint64_t>& mark)
{
    // True only for a mark set during the current sign-in. A mark left from an earlier sign-in
    // counts as not in flight, so a reply that never came cannot keep a control locked after the
    // counter moves on.
    return mark && *mark == current(account);
}

void set_switch(AccountController& account, bool on)
{
    // switch_guard makes the notify::active handler ignore this change made by code, so setting
    // the switch never starts a save.
    account.switch_guard = true;
    adw_switch_row_set_active(account.ai_switch.get(), on);
    account.switch_guard = false;
}

void show_profile_subtitle(AccountController& account)
{
    auto text = page::settings::signed_in_as_text(account.cache, current(account));
    adw_action_row_set_subtitle(account.profile_row.get(), text ? text->c_str() : "");
}

// The switch as the known choice says: on for "granted", usable only when a
// choice is known for this sign-in.
void show_choice(AccountController& account, std::optional<AiChoice> choice)
{
    set_switch(account, choice == AiChoice::Granted);
    gtk_widget_set_sensitive(GTK_WIDGET(account.ai_switch.get()), choice.has_value());
}

void toast(AccountController& account, const std::string& text)
{
    if (!account.toasts) return;
    ui_glue::show_toast(account.toasts.get(), text);
}

void apply_profile(AccountController& account, ProfileLoaded& message)
{
    if (message.sign_in != current(account)) return;
    std::optional<AiChoice> choice;
    // A failed fetch leaves choice empty, which disables the switch, and keeps the old cache.
    if (message.outcome) choice = message.outcome->ai_processing;
    show_choice(account, choice);
    if (message.outcome) {
        account.cache = page::settings::AccountCache {message.outcome->handle, message.sign_in, choice};
    }
    show_profile_subtitle(account);
}

void apply_signed_out(AccountController& account)
{
    // The switch is turned off and disabled and the profile subtitle cleared; the cache is left
    // untouched.
    set_switch(account, false);
    gtk_widget_set_sensitive(GTK_WIDGET(account.ai_switch.get()), FALSE);
    adw_action_row_set_subtitle(account.profile_row.get(), "");
}

void apply_ai_saved(AccountController& account, AiChoiceSaved& message)
{
    if (message.sign_in != current(account)) return;
    account.ai_in_flight.reset();
    gtk_widget_set_sensitive(GTK_WIDGET(account.ai_switch.get()), TRUE);
    // The subtitle goes back from "Saving…" to its usual text whatever the outcome.
    adw_action_row_set_subtitle(ADW_ACTION_ROW(account.ai_switch.get()), AI_PROCESSING_SUBTITLE);
    if (message.outcome) {
        std::optional<std::string> handle;
        // The handle is kept only if the cache belongs to this sign-in.
        if (account.cache && account.cache->sign_in == current(account)) handle = account.cache->handle;
        account.cache = page::settings::AccountCache {handle, current(account), message.choice};
    } else {
        // On failure the switch is flipped back: a failed Granted save shows off, a failed
        // Declined save shows on.
        set_switch(account, message.choice == AiChoice::Declined);
        toast(account, page::settings::ai_save_error_text(message.outcome.error()));
    }
    gtk_widget_grab_focus(GTK_WIDGET(account.ai_switch.get()));
}

void apply_deletion(AccountController& account, DeletionRequested& message)
{
    if (message.sign_in != current(account)) return;
    account.deletion_in_flight.reset();
    // When the outcome means signing out, the window's sign-out action runs if it exists, and the
    // notice explains that signing in again cancels the deletion.
    if (page::settings::deletion_signs_out(message.outcome)) {
        auto window = account.window.upgrade();
        if (window && ui_glue::lookup_action(G_ACTION_MAP(window.get()), "sign-out")) {
            ui_glue::activate_action(G_ACTION_GROUP(window.get()), "sign-out");
        }
        if (account.sign_in_notice) {
            gtk_label_set_text(account.sign_in_notice.get(), DELETION_NOTICE);
            gtk_widget_set_visible(GTK_WIDGET(account.sign_in_notice.get()), TRUE);
        }
        // The row comes back for the next sign-in.
        gtk_widget_set_sensitive(GTK_WIDGET(account.delete_row.get()), TRUE);
        adw_action_row_set_subtitle(account.delete_row.get(), "");
        return;
    }
    // Any other outcome re-enables the row and returns focus to it. It toasts an error only when
    // deletion_error_text gives text.
    gtk_widget_set_sensitive(GTK_WIDGET(account.delete_row.get()), TRUE);
    adw_action_row_set_subtitle(account.delete_row.get(), "");
    if (auto text = page::settings::deletion_error_text(message.outcome.error())) toast(account, *text);
    gtk_widget_grab_focus(GTK_WIDGET(account.delete_row.get()));
}

} // namespace

AccountRef build_account_controller(AdwApplicationWindow* window, const SettingsPage& page, AdwToastOverlay* toasts,
    std::optional<std::string_view> api_base_url, page::common::CredentialCell credential,
    page::common::CredentialEpoch sign_in_counter, GtkLabel* sign_in_notice)
{
    core::assert_main_thread();
    auto account = std::make_shared<AccountController>();
    account->window = core::gobj::WeakRef<AdwApplicationWindow>(window);
    account->ai_switch = page.ai_processing;
    account->profile_row = page.profile_row;
    account->delete_row = page.delete_account;
    if (toasts) account->toasts = Ref<AdwToastOverlay>::retain(toasts);
    if (sign_in_notice) account->sign_in_notice = Ref<GtkLabel>::retain(sign_in_notice);
    account->credential = std::move(credential);
    account->sign_in_counter = std::move(sign_in_counter);

    // The switch starts disabled until a profile or saved choice for this sign-in is known.
    gtk_widget_set_sensitive(GTK_WIDGET(account->ai_switch.get()), FALSE);
    // Without an API address no client, worker or pump is made, deletion is disabled, and the
    // handlers below are never connected.
    if (!api_base_url) {
        gtk_widget_set_sensitive(GTK_WIDGET(account->delete_row.get()), FALSE);
        return account;
    }
    account->client = page::settings::new_client(*api_base_url);
    account->worker = core::spawn_worker();
    auto [sender, receiver] = core::channel::make_channel<AccountSectionMessage>();
    account->results = std::move(sender);
    // Callbacks hold a weak pointer, so signal handlers and the pump never keep the controller
    // alive and do nothing once it is gone.
    std::weak_ptr<AccountController> weak = account;
    // The credential watch runs in the pump's round, so a change is seen at
    // the next tick as before, and an unchanged cell costs nothing.
    account->pump = core::channel::start_pump<AccountSectionMessage>(
        std::move(receiver), core::channel::SETTINGS_ACCOUNT_PUMP_MS,
        [weak](AccountSectionMessage message) {
            if (auto a = weak.lock()) apply_account_message(*a, std::move(message));
        },
        {},
        [weak] {
            if (auto a = weak.lock()) account_credential_tick(*a);
        });
    if (account->credential)
        account->watch = account->credential->watch([weak] {
            if (auto a = weak.lock(); a && a->pump) a->pump->wake();
        });

    connect<void(GObject*, GParamSpec*)>(account->ai_switch.get(), "notify::active", [weak](GObject*, GParamSpec*) {
        if (auto a = weak.lock()) ai_switch_changed(*a);
    });
    connect<void(AdwActionRow*)>(account->delete_row.get(), "activated", [weak](AdwActionRow*) {
        if (auto a = weak.lock()) confirm_delete_account(a);
    });
    connect<void(GtkWidget*)>(GTK_WIDGET(page.page.get()), "map", [weak](GtkWidget*) {
        if (auto a = weak.lock()) account_page_mapped(*a);
    });
    return account;
}

void account_credential_tick(AccountController& account)
{
    core::assert_main_thread();
    const auto& now = *account.credential;
    // Nothing to do while the cell still equals the copy seen last time.
    if (now == account.last_seen_credential) return;
    // The previous copy is wiped before the new value replaces it.
    if (account.last_seen_credential) account.last_seen_credential->wipe();
    account.last_seen_credential = now;
    if (!now) {
        // An empty cell means signed out; the message goes through the same channel as job replies
        // and is applied by the pump.
        account.results.send(SignedOut {});
        return;
    }
    // The counter is read now and carried by the job, so a profile that arrives after another
    // sign-in is dropped by apply_profile.
    auto sign_in = current(account);
    core::job::submit_plain<AccountSectionMessage>(account.worker, account.results,
        [client = *account.client, credential = *now, sign_in](
            const core::CancelToken& cancel) -> AccountSectionMessage {
            return ProfileLoaded {sign_in, page::settings::fetch_profile(client, credential.expose(), cancel)};
        });
}

void apply_account_message(AccountController& account, AccountSectionMessage message)
{
    core::assert_main_thread();
    // There are four message kinds; anything not matched by the first three branches is handled as
    // DeletionRequested.
    std::visit(
        [&](auto& m) {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, ProfileLoaded>) {
                apply_profile(account, m);
            } else if constexpr (std::is_same_v<T, SignedOut>) {
                apply_signed_out(account);
            } else if constexpr (std::is_same_v<T, AiChoiceSaved>) {
                apply_ai_saved(account, m);
            } else {
                apply_deletion(account, m);
            }
        },
        message);
}

void account_page_mapped(AccountController& account)
{
    core::assert_main_thread();
    // While a save for this sign-in is pending, the switch shows the position the user chose, so
    // mapping the page must not overwrite it.
    if (in_flight_now(account, account.ai_in_flight)) return;
    std::optional<AiChoice> choice;
    // A cache from another sign-in counts as unknown and disables the switch.
    if (account.cache && account.cache->sign_in == current(account)) choice = account.cache->ai_choice;
    show_choice(account, choice);
    show_profile_subtitle(account);
}

void account_ai_choice_saved(AccountController& account, const page::common::AiChoiceRecord& saved)
{
    core::assert_main_thread();
    // An answer from an earlier sign-in, or one the switch is itself saving,
    // says nothing about what this sign-in's switch shows.
    if (saved.epoch != current(account) || in_flight_now(account, account.ai_in_flight)) return;
    std::optional<std::string> handle;
    if (account.cache && account.cache->sign_in == current(account)) handle = account.cache->handle;
    account.cache = page::settings::AccountCache {handle, current(account), saved.choice};
    show_choice(account, saved.choice);
}

void ai_switch_changed(AccountController& account)
{
    core::assert_main_thread();
    // Ignored while the switch is being set by code, when signed out, or with no API client.
    if (account.switch_guard || !*account.credential || !account.client) return;
    // One save at a time per sign-in; a toggle during a pending save is ignored.
    if (in_flight_now(account, account.ai_in_flight)) return;
    auto sign_in = current(account);
    account.ai_in_flight = sign_in;
    gtk_widget_set_sensitive(GTK_WIDGET(account.ai_switch.get()), FALSE);
    adw_action_row_set_subtitle(ADW_ACTION_ROW(account.ai_switch.get()), SAVING_SUBTITLE);
    // The switch has already moved, so its new state is the choice to save.
    auto choice = adw_switch_row_get_active(account.ai_switch.get()) ? AiChoice::Granted : AiChoice::Declined;
    core::job::submit_plain<AccountSectionMessage>(account.worker, account.results,
        [client = *account.client, credential = **account.credential, sign_in, choice](
            const core::CancelToken& cancel) -> AccountSectionMessage {
            return AiChoiceSaved {
                sign_in, choice, page::settings::put_ai_processing(client, credential.expose(), choice, cancel)};
        });
}

void confirm_delete_account(const AccountRef& account)
{
    core::assert_main_thread();
    auto window = account->window.upgrade();
    if (!window) return;
    auto* dialog = ui_glue::alert_dialog("Delete your quendry account?",
        "Your account is locked now and permanently erased in 30 days, with everything quendry keeps. Signing back "
        "in before then cancels the deletion.");
    ui_glue::alert_add_response(dialog, "cancel", "Keep my account");
    ui_glue::alert_add_response(dialog, "delete", "Delete account");
    ui_glue::alert_set_response_appearance(dialog, "delete", ui_glue::ResponseAppearance::Destructive);
    // Cancel is both the default and the close response, so only an explicit "Delete account"
    // starts the request.
    ui_glue::alert_set_default_response(dialog, "cancel");
    ui_glue::alert_set_close_response(dialog, "cancel");
    std::weak_ptr<AccountController> weak = account;
    connect<void(AdwAlertDialog*, const char*)>(dialog, "response", [weak](AdwAlertDialog*, const char* response) {
        if (auto a = weak.lock()) delete_account_response(*a, response ? response : "");
    });
    account->dialog = core::gobj::WeakRef<AdwAlertDialog>(dialog);
    adw_dialog_present(ADW_DIALOG(dialog), GTK_WIDGET(window.get()));
}

void delete_account_response(AccountController& account, std::string_view response)
{
    core::assert_main_thread();
    // Only "delete" goes on, and only with an API client and no deletion already pending for this
    // sign-in.
    if (response != "delete" || !account.client) return;
    if (in_flight_now(account, account.deletion_in_flight)) return;
    auto sign_in = current(account);
    account.deletion_in_flight = sign_in;
    // If the user is signed out by the time of the answer, the mark is released and nothing is
    // sent.
    if (!*account.credential) {
        account.deletion_in_flight.reset();
        return;
    }
    // The row stays disabled with a progress subtitle until apply_deletion handles the reply.
    gtk_widget_set_sensitive(GTK_WIDGET(account.delete_row.get()), FALSE);
    adw_action_row_set_subtitle(account.delete_row.get(), REQUESTING_DELETION_SUBTITLE);
    core::job::submit_plain<AccountSectionMessage>(account.worker, account.results,
        [client = *account.client, credential = **account.credential, sign_in](
            const core::CancelToken& cancel) -> AccountSectionMessage {
            return DeletionRequested {
                sign_in, page::settings::request_account_deletion(client, credential.expose(), cancel)};
        });
}

} // namespace quendry::window::settings
