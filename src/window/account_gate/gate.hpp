// The account gate: once a credential is available it checks the account's
// profile and, in a modal dialog, asks for what is still open: the birth
// date (adults only) and then the AI-processing choice. Main thread only;
// the requests run on the gate's own worker.
#pragma once

#include "account/auth/records.hpp"
#include "core/channel.hpp"
#include "core/channel_pump.hpp"
#include "core/worker.hpp"
#include "page/common/ai_choice.hpp"
#include "page/settings/client.hpp"
#include "window/account_gate/age.hpp"
#include "window/account_gate/requests.hpp"
#include "window/auth/session.hpp"

#include <adwaita.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace quendry::window::account_gate {

using core::gobj::Ref;

inline constexpr guint GATE_TICK_MS = 150;
inline constexpr const char* TERMS_URL = "https://quendry.health/tos";
inline constexpr const char* PRIVACY_URL = "https://quendry.health/policy";

struct ProfileChecked {
    std::uint64_t generation = 0;
    std::expected<account::auth::ProfileOut, api::PageClientError> result;
};
struct BirthDateSaved {
    std::uint64_t generation = 0;
    std::expected<void, SaveError> result;
};
struct AiChoiceSaved {
    std::uint64_t generation = 0;
    account::auth::AiChoice choice = account::auth::AiChoice::Declined;
    std::expected<void, SaveError> result;
};
struct GateReset { };
using AccountGateMessage = std::variant<ProfileChecked, BirthDateSaved, AiChoiceSaved, GateReset>;

using page::common::AiChoiceRecord;
using page::common::AiChoiceState;

struct GateDialog {
    Ref<AdwDialog> dialog;
    Ref<AdwToastOverlay> toasts;
    Ref<GtkStack> stack;
    Ref<AdwEntryRow> entry;
    Ref<GtkLabel> birth_error;
    Ref<GtkButton> continue_button;
    Ref<GtkMenuButton> date_button;
    Ref<GtkCalendar> calendar;
    Ref<GtkButton> sign_out;
    Ref<GtkButton> allow;
    Ref<GtkButton> not_now;
    Ref<GtkLabel> ai_error;
    Ref<GtkLinkButton> terms;
    Ref<GtkLinkButton> privacy;
};

GateDialog build_account_gate_dialog();

struct AccountGate {
    std::weak_ptr<AccountGate> self;
    core::gobj::WeakRef<AdwApplicationWindow> window;
    // Empty until the dialog is first needed: most starts find the profile
    // complete and never show it.
    GateDialog ui;
    auth::CredentialCell credential;
    auth::CredentialEpoch epoch;
    std::optional<core::SecretString> last_seen;
    std::optional<std::uint64_t> birth_in_flight;
    std::optional<std::uint64_t> ai_in_flight;
    bool ai_pending = false;
    bool presented = false;
    std::optional<page::settings::SettingsClient> client;
    core::ProvisioningWorker worker;
    core::channel::Sender<AccountGateMessage> results;
    page::common::CredentialState::Watch watch;
    std::unique_ptr<core::channel::Pump> pump;
    AiChoiceState ai_choice = std::make_shared<std::optional<AiChoiceRecord>>();
    std::function<CalendarDate()> today = local_today;
    bool syncing_calendar = false;
};

using GateRef = std::shared_ptr<AccountGate>;

GateRef build_account_gate(AdwApplicationWindow* window, std::string_view api_base_url, auth::CredentialCell credential,
    auth::CredentialEpoch epoch);
GateRef gate_of(GtkWindow* window);

void gate_credential_tick(AccountGate& gate);
void apply_gate_message(AccountGate& gate, AccountGateMessage message);
void reset_dialog(AccountGate& gate);
void continue_clicked(AccountGate& gate);
void ai_choice_clicked(AccountGate& gate, account::auth::AiChoice choice);

} // namespace quendry::window::account_gate
