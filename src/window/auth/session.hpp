// The window's shared sign-in state: the credential every page's requests
// carry, whether the credential store could be opened, and the counters that
// let late results be recognised as stale.
#pragma once

#include "account/auth/store_session.hpp"
#include "account/auth/wording.hpp"
#include "account/credential/record.hpp"
#include "core/secure_string.hpp"
#include "page/common/credential.hpp"
#include "page/common/job_slot.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quendry::window::auth {

using page::common::CredentialCell;
using page::common::CredentialEpoch;

struct SignInSession {
    CredentialCell credential = page::common::new_credential_cell();
    std::shared_ptr<bool> store_available = std::make_shared<bool>(false);
    std::optional<account::credential::CredentialRecord> held;
    std::optional<std::string> installation_id;
    account::auth::SessionRef store_session;
    std::uint64_t session_number = 0;
    CredentialEpoch epoch = std::make_shared<std::atomic<std::uint64_t>>(0);
    account::auth::BannerNotice notice = account::auth::BannerNotice::None;
    bool retry_in_flight = false;
    bool can_sign_in = false;
    std::string pending_handle;
    std::uint64_t current_attempt = 0;
    // Shared with the Sources page; a sign-out cancels its job.
    page::common::SharedJobSlotRef shared_job = std::make_shared<page::common::SharedJobSlot>();
};

// Replaces the cell's text (or empties it); the old bytes are zeroed.
void set_credential(const CredentialCell& cell, const std::optional<core::SecretString>& text);

} // namespace quendry::window::auth
