// The "Account" group's controller: the AI-processing switch, the "Profile"
// row's subtitle and "Delete account…". It follows the credential cell
// every 150 ms and loads the profile for each new sign-in on its own worker.
#pragma once

#include "core/channel.hpp"
#include "core/channel_pump.hpp"
#include "core/gobj.hpp"
#include "core/worker.hpp"
#include "page/common/ai_choice.hpp"
#include "page/common/credential.hpp"
#include "page/settings/account.hpp"
#include "page/settings/texts.hpp"
#include "window/settings/view.hpp"

#include <adwaita.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <variant>

namespace quendry::window::settings {

struct ProfileLoaded {
    std::uint64_t sign_in = 0;
    std::expected<page::settings::ProfileOut, api::PageClientError> outcome;
};
struct SignedOut { };
struct AiChoiceSaved {
    std::uint64_t sign_in = 0;
    page::settings::AiChoice choice = page::settings::AiChoice::Declined;
    std::expected<void, page::settings::AccountError> outcome;
};
struct DeletionRequested {
    std::uint64_t sign_in = 0;
    std::expected<page::settings::DeletionScheduled, page::settings::AccountError> outcome;
};
using AccountSectionMessage = std::variant<ProfileLoaded, SignedOut, AiChoiceSaved, DeletionRequested>;

struct AccountController {
    core::gobj::WeakRef<AdwApplicationWindow> window;
    Ref<AdwSwitchRow> ai_switch;
    Ref<AdwActionRow> profile_row;
    Ref<AdwActionRow> delete_row;
    Ref<AdwToastOverlay> toasts;
    // The sign-in screen's notice line; empty without a sign-in shell.
    Ref<GtkLabel> sign_in_notice;

    std::optional<page::settings::SettingsClient> client;
    core::ProvisioningWorker worker;
    core::channel::Sender<AccountSectionMessage> results;
    page::common::CredentialState::Watch watch;
    std::unique_ptr<core::channel::Pump> pump;

    page::common::CredentialCell credential;
    page::common::CredentialEpoch sign_in_counter;
    std::optional<core::SecretString> last_seen_credential;
    bool switch_guard = false;
    std::optional<std::uint64_t> ai_in_flight;
    std::optional<std::uint64_t> deletion_in_flight;
    std::optional<page::settings::AccountCache> cache;
    // The open deletion dialog, so tests and a sign-out can reach it.
    core::gobj::WeakRef<AdwAlertDialog> dialog;
};

using AccountRef = std::shared_ptr<AccountController>;

// None of the requests is wired without an API address.
AccountRef build_account_controller(AdwApplicationWindow* window, const SettingsPage& page, AdwToastOverlay* toasts,
    std::optional<std::string_view> api_base_url, page::common::CredentialCell credential,
    page::common::CredentialEpoch sign_in_counter, GtkLabel* sign_in_notice);

void account_credential_tick(AccountController& account);
void apply_account_message(AccountController& account, AccountSectionMessage message);
// The outer Settings page was shown.
void account_page_mapped(AccountController& account);
void ai_switch_changed(AccountController& account);
// The account gate saved the person's answer: the switch shows it.
void account_ai_choice_saved(AccountController& account, const page::common::AiChoiceRecord& saved);
void confirm_delete_account(const AccountRef& account);
void delete_account_response(AccountController& account, std::string_view response);

} // namespace quendry::window::settings
