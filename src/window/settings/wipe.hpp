// "Remove data and credentials from this computer…": the confirmation, the
// sign-out that comes first, the removal on its own worker and the toast
// that says what went and what stayed.
#pragma once

#include "account/provisioning/client.hpp"
#include "core/channel.hpp"
#include "core/channel_pump.hpp"
#include "core/gobj.hpp"
#include "core/worker.hpp"
#include "page/common/credential.hpp"
#include "page/settings/wipe.hpp"

#include <adwaita.h>

#include <memory>
#include <optional>
#include <string_view>

namespace quendry::window::auth {
struct SignInController;
}

namespace quendry::window::settings {

struct WipeController {
    core::gobj::WeakRef<AdwApplicationWindow> window;
    core::gobj::Ref<AdwActionRow> row;
    core::gobj::Ref<AdwToastOverlay> toasts;
    // The sign-in screen's notice line: the removal signs out, so the
    // sign-in screen is what the person sees when the result comes.
    core::gobj::Ref<GtkLabel> sign_in_notice;
    std::optional<account::provisioning::ProvisioningClient> client;
    // The sign-in it takes the session from; the cell is what every page
    // reads, and what is cleared when no sign-in controller holds a session.
    std::weak_ptr<auth::SignInController> sign_in;
    page::common::CredentialCell credential;
    page::common::CredentialEpoch epoch;

    core::ProvisioningWorker worker;
    core::channel::Sender<page::settings::WipeMessage> results;
    std::unique_ptr<core::channel::Pump> pump;
    // The open confirmation, so tests can answer it.
    core::gobj::WeakRef<AdwAlertDialog> dialog;
    // The last result shown, for tests and the shown toast's button.
    std::optional<page::settings::WipeResult> last_result;
};

using WipeRef = std::shared_ptr<WipeController>;

// Without a usable API address nothing is wired and the row stays hidden.
WipeRef build_wipe_controller(AdwApplicationWindow* window, AdwActionRow* row, AdwToastOverlay* toasts,
    std::optional<std::string_view> api_base_url, std::weak_ptr<auth::SignInController> sign_in,
    page::common::CredentialCell credential, page::common::CredentialEpoch epoch, GtkLabel* sign_in_notice);

void confirm_remove_data(const WipeRef& wipe);
void on_remove_data_response(WipeController& wipe, std::string_view response);
void show_wipe_result(WipeController& wipe, const page::settings::WipeMessage& message);

} // namespace quendry::window::settings
