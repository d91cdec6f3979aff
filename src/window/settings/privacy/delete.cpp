/*
 * Asks before deleting the local copy, then deletes it if the person confirms. confirm_delete_copy
 * presents a destructive alert. Its response reaches on_delete_copy_response through a weak
 * pointer, so a controller that is gone by then ignores it. The deletion itself runs on the main
 * thread. Its outcome goes out as a CopyRemoved message on the controller's results channel, to be
 * handled alongside the worker's messages.
 */
#include "localdata/export/copy/delete.hpp"
#include "core/main_thread.hpp"
#include "localdata/export/copy/open.hpp"
#include "window/settings/privacy/controller.hpp"
#include "window/ui_glue/alerts.hpp"

namespace quendry::window::settings::privacy {

using core::gobj::connect;

void confirm_delete_copy(const PrivacyRef& privacy)
{
    core::assert_main_thread();
    auto window = privacy->window.upgrade();
    // With no window to present over, no dialog appears and nothing is deleted.
    if (!window) return;
    auto* dialog = ui_glue::alert_dialog("Delete the local copy?",
        "This removes every file Quendry copied to this computer under Local data and agents. Your account data on "
        "the server is not affected.");
    ui_glue::alert_add_response(dialog, "cancel", "Cancel");
    ui_glue::alert_add_response(dialog, "delete", "Delete copy");
    ui_glue::alert_set_response_appearance(dialog, "delete", ui_glue::ResponseAppearance::Destructive);
    // Cancel is both the default and the close response, so dismissing the dialog never deletes.
    ui_glue::alert_set_default_response(dialog, "cancel");
    ui_glue::alert_set_close_response(dialog, "cancel");
    std::weak_ptr<PrivacyController> weak = privacy;
    connect<void(AdwAlertDialog*, const char*)>(dialog, "response", [weak](AdwAlertDialog*, const char* response) {
        if (auto p = weak.lock()) on_delete_copy_response(*p, response ? response : "");
    });
    // Held weakly, so the reference lets tests reach the open dialog without keeping it alive.
    privacy->delete_dialog = core::gobj::WeakRef<AdwAlertDialog>(dialog);
    adw_dialog_present(ADW_DIALOG(dialog), GTK_WIDGET(window.get()));
}

void on_delete_copy_response(PrivacyController& privacy, std::string_view response)
{
    core::assert_main_thread();
    // Any other response leaves everything as it is, including the empty string passed for a null
    // response.
    if (response != "delete") return;
    // Whatever copy current.json names goes, even one of another account.
    auto copy = export_::copy::open_any_copy(privacy.dirs);
    auto removed = export_::copy::delete_copy(copy, false);
    CopyRemoved message;
    if (!removed) {
        message.failure
            = RemoveFailureShown {localdata::describe_remove_failure(removed.error()), removed.error().path};
    } else {
        (void)update_record(privacy, [](localdata::NamespaceRecord& record) {
            record.copy_enabled = false;
            record = storage::clear_copy_facts(record);
        });
    }
    privacy.results.send(std::move(message));
}

} // namespace quendry::window::settings::privacy
