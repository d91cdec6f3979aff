// The sign-in controller: decides what the main window shows before and
// after a person is signed in, drives the phone and code steps with their
// countdowns, applies every result of the sign-in jobs, keeps the window's
// shared sign-in state and offers the window action "sign-out". Main thread
// only; the requests run on the controller's two workers and come back
// through one channel drained every 30 ms.
#pragma once

#include "account/auth/messages.hpp"
#include "account/provisioning/client.hpp"
#include "api/base_url.hpp"
#include "core/channel.hpp"
#include "core/channel_pump.hpp"
#include "core/worker.hpp"
#include "window/auth/countdown.hpp"
#include "window/auth/pages.hpp"
#include "window/auth/session.hpp"

#include <adwaita.h>

#include <filesystem>
#include <memory>
#include <optional>

namespace quendry::window::auth {

inline constexpr const char* SIGN_OUT_ACTION = "sign-out";

struct SignInController {
    core::gobj::WeakRef<AdwApplicationWindow> window;
    SignInShell shell;
    SignInSession state;
    std::optional<std::filesystem::path> state_dir;
    Ref<GSimpleAction> sign_out;
    std::optional<account::provisioning::ProvisioningClient> client;
    // The first runs the restore, retries, code requests and sign-in; the
    // second only sign-outs, so a sign-out never waits behind a request.
    core::ProvisioningWorker first_worker;
    core::ProvisioningWorker second_worker;
    core::channel::Sender<account::auth::SignInMessage> results;
    std::unique_ptr<core::channel::Pump> pump;
    Ticker ticker;
    // What the code step says about where codes go on this server, kept for
    // the step, which is built when the sign-in page first shows.
    std::optional<std::string> delivery_note;
    // The phone-number module's load is under way or done.
    bool phone_numbers_requested = false;
    // The welcome page and its button, once built.
    Ref<AdwNavigationPage> welcome_page;
    Ref<GtkButton> welcome_button;
};

using ControllerRef = std::shared_ptr<SignInController>;

// Builds everything and submits the restore, or, for a refused API address,
// shows the configuration-error page for the rest of the run. The
// controller lives as long as the window. Given cells (the window
// context's) are the ones the controller writes the sign-in into.
ControllerRef build_sign_in_controller(AdwApplicationWindow* window, SignInShell shell,
    const api::BaseUrl& api_base_url, std::optional<std::filesystem::path> state_dir, Ticker ticker,
    CredentialCell credential = {}, CredentialEpoch epoch = {});
ControllerRef controller_of(GtkWindow* window);

// Applies one job result.
void apply_message(SignInController& controller, account::auth::SignInMessage message);

void show_phone_step(SignInController& controller);
void focus_current_step(SignInController& controller);
void set_inputs_busy(SignInController& controller, bool busy);
void set_code_inputs_busy(SignInController& controller, bool busy);

void send_code_clicked(SignInController& controller);
void verify_clicked(SignInController& controller);
void change_number_clicked(SignInController& controller);
void resend_clicked(SignInController& controller);
void retry_clicked(SignInController& controller);
void sign_out_activated(SignInController& controller);

// For "Remove data and credentials from this computer": takes the held
// record out and shows the phone step; none when nothing is held.
std::optional<account::credential::CredentialRecord> take_session(SignInController& controller);
// After the removal of data and credentials: the sign-in screen forgets
// the number typed, the code step's number, code and sentences, and a code
// request still out; the country picker keeps its row.
void forget_sign_in_form(SignInController& controller);

} // namespace quendry::window::auth
