/*
 * Drives the "remove data" row. `build_wipe_controller` wires the row, a worker and a result
 * channel, but only when an API address is given. A pump delivers each `WipeMessage` to
 * `show_wipe_result` on the main thread. When the person confirms, the credential is taken out of
 * the window at once, which signs them out. The removal then runs on the worker with the resolved
 * app folders and a copy opened for it. The result appears both on the sign-in screen's notice
 * line and as a toast.
 */
#include "window/settings/wipe.hpp"

#include "core/channel_pump.hpp"
#include "core/job/submit.hpp"
#include "core/main_thread.hpp"
#include "storage/dirs.hpp"
#include "window/auth/controller.hpp"
#include "window/ui_glue/alerts.hpp"
#include "window/ui_glue/launch.hpp"
#include "window/ui_glue/toast.hpp"

#include <string>
#include <utility>

namespace quendry::window::settings {

using core::gobj::connect;
using core::gobj::Ref;
using page::settings::WipeMessage;

namespace {

constexpr const char* HEADING = "Remove data and credentials from this computer?";
constexpr const char* BODY = "This computer will forget you completely:\n"
                             "\n"
                             "· this device's credential, and its access to your account\n"
                             "· the local copy of your data, and the folder it lives in\n"
                             "· your agent connections and their consent records\n"
                             "· which local calendars you chose to read\n"
                             "· your desktop preferences for this app\n"
                             "\n"
                             "Files you exported yourself are not touched, and nothing is deleted from your account. "
                             "To delete your account, use Delete account instead.";

// Takes the signed-in credential out of the window so nobody is signed in
// from here on; the sign-in screen goes back to its first step.
std::optional<core::SecretString> take_credential(WipeController& wipe)
{
    // The sign-in controller's session is taken first. The sign-in form is cleared even when there
    // is no session.
    std::optional<core::SecretString> taken;
    if (auto sign_in = wipe.sign_in.lock()) {
        if (auto record = auth::take_session(*sign_in)) taken = std::move(record->credential);
        auth::forget_sign_in_form(*sign_in);
    }
    // A credential the sign-in controller did not hold still goes.
    if (wipe.credential && wipe.credential->has_value()) {
        // The session's credential is preferred; the cell's value is used only when the session
        // gave none. The cell is cleared either way.
        if (!taken) taken = **wipe.credential;
        *wipe.credential = std::nullopt;
        // Advances the epoch, so code that compares epochs sees that the credential changed.
        if (wipe.epoch) wipe.epoch->fetch_add(1);
    }
    return taken;
}

} // namespace

WipeRef build_wipe_controller(AdwApplicationWindow* window, AdwActionRow* row, AdwToastOverlay* toasts,
    std::optional<std::string_view> api_base_url, std::weak_ptr<auth::SignInController> sign_in,
    page::common::CredentialCell credential, page::common::CredentialEpoch epoch, GtkLabel* sign_in_notice)
{
    core::assert_main_thread();
    auto wipe = std::make_shared<WipeController>();
    wipe->window = core::gobj::WeakRef<AdwApplicationWindow>(window);
    wipe->row = Ref<AdwActionRow>::retain(row);
    if (toasts) wipe->toasts = Ref<AdwToastOverlay>::retain(toasts);
    if (sign_in_notice) wipe->sign_in_notice = Ref<GtkLabel>::retain(sign_in_notice);
    wipe->sign_in = std::move(sign_in);
    wipe->credential = std::move(credential);
    wipe->epoch = std::move(epoch);
    // Without an API address there is no client, handler, pump or visibility change.
    // `confirm_remove_data` and `on_remove_data_response` then return early.
    if (!api_base_url) return wipe;
    wipe->client = account::provisioning::new_client(*api_base_url);

    wipe->worker = core::spawn_worker();
    auto [sender, receiver] = core::channel::make_channel<WipeMessage>();
    wipe->results = std::move(sender);
    std::weak_ptr<WipeController> weak = wipe;
    // Polls the channel every `PAGE_PUMP_MS`. The weak capture keeps the pump from holding the
    // controller alive.
    wipe->pump = core::channel::start_pump<WipeMessage>(
        std::move(receiver), core::channel::PAGE_PUMP_MS, [weak](WipeMessage message) {
            if (auto w = weak.lock()) show_wipe_result(*w, message);
        });
    connect<void(AdwActionRow*)>(row, "activated", [weak](AdwActionRow*) {
        if (auto w = weak.lock()) confirm_remove_data(w);
    });
    // This is the only place the row is made visible.
    gtk_widget_set_visible(GTK_WIDGET(row), TRUE);
    return wipe;
}

void confirm_remove_data(const WipeRef& wipe)
{
    core::assert_main_thread();
    auto window = wipe->window.upgrade();
    // With no window to present on, or no client, no dialog opens.
    if (!window || !wipe->client) return;
    auto* dialog = ui_glue::alert_dialog(HEADING, BODY);
    ui_glue::alert_add_response(dialog, "cancel", "Cancel");
    ui_glue::alert_add_response(dialog, "remove", "Remove");
    ui_glue::alert_set_response_appearance(dialog, "remove", ui_glue::ResponseAppearance::Destructive);
    // Both the default and the close response are "cancel", so Enter or Escape never removes
    // anything.
    ui_glue::alert_set_default_response(dialog, "cancel");
    ui_glue::alert_set_close_response(dialog, "cancel");
    std::weak_ptr<WipeController> weak = wipe;
    connect<void(AdwAlertDialog*, const char*)>(dialog, "response", [weak](AdwAlertDialog*, const char* response) {
        // A null response becomes "", which the handler treats as anything other than "remove".
        if (auto w = weak.lock()) on_remove_data_response(*w, response ? response : "");
    });
    wipe->dialog = core::gobj::WeakRef<AdwAlertDialog>(dialog);
    adw_dialog_present(ADW_DIALOG(dialog), GTK_WIDGET(window.get()));
}

void on_remove_data_response(WipeController& wipe, std::string_view response)
{
    core::assert_main_thread();
    // The dialog closes itself after any response.
    if (response != "remove" || !wipe.client) return;
    // The credential is taken on the main thread before the job is queued, so the sign-out takes
    // effect even before the removal runs.
    page::settings::WipeInputs inputs {.credential = take_credential(wipe),
        .dirs = storage::resolve_app_dirs(),
        .copy = std::nullopt,
        .client = *wipe.client};
    // Opened after the folders are resolved, because it is opened from them.
    inputs.copy = page::settings::open_copy_for_wipe(inputs.dirs);
    // The inputs, credential included, move into the job; the controller keeps no copy.
    core::job::submit_plain<WipeMessage>(
        wipe.worker, wipe.results, [inputs = std::move(inputs)](const core::CancelToken& never) {
            return page::settings::wipe_local_state(inputs, never);
        });
}

void show_wipe_result(WipeController& wipe, const WipeMessage& message)
{
    core::assert_main_thread();
    auto result = page::settings::wipe_result(message);
    wipe.last_result = result;
    // The title is written to the notice line even when there is no toast overlay.
    if (wipe.sign_in_notice) {
        gtk_label_set_text(wipe.sign_in_notice.get(), result.title.c_str());
        gtk_widget_set_visible(GTK_WIDGET(wipe.sign_in_notice.get()), TRUE);
    }
    if (!wipe.toasts) return;
    auto* toast = ui_glue::plain_toast(result.title);
    // The button's handler captures the window weakly, plus its own references to the toasts and
    // the folder. It therefore keeps working after a later result replaces `last_result`.
    if (result.show_files) {
        adw_toast_set_button_label(toast, "Show files");
        connect<void(AdwToast*)>(toast, "button-clicked",
            [window = wipe.window, toasts = wipe.toasts, folder = *result.show_files](AdwToast*) {
                auto parent = window.upgrade();
                ui_glue::open_folder(parent ? GTK_WINDOW(parent.get()) : nullptr, toasts.get(), folder);
            });
    }
    adw_toast_overlay_add_toast(wipe.toasts.get(), toast);
}

} // namespace quendry::window::settings
