// The account requests of the settings client: the profile, the
// AI-processing choice and the deletion request. The Settings page and the
// account gate send them from their workers.
#pragma once

#include "account/auth/records.hpp"
#include "api/page_client_error.hpp"
#include "core/worker_cancel.hpp"
#include "page/settings/client.hpp"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace quendry::page::settings {

using account::auth::AiChoice;
using account::auth::DeletionScheduled;
using account::auth::ProfileOut;

struct AccountError {
    enum class Kind : std::uint8_t {
        Network,
        SignedOut, // 401
        AgeIneligible, // 422 "age_ineligible"
        InvalidBirthDate, // 422 "invalid_birth_date"
        DeletionPending, // 403 "deletion_pending"
        Api,
        Malformed,
    };
    Kind kind = Kind::Network;
    std::uint16_t status = 0; // Api only
    // The transport's text (Network), the detail (Api) or what failed to
    // decode (Malformed).
    std::string detail {};

    bool operator==(const AccountError&) const = default;
};

std::string_view ai_choice_text(AiChoice choice);

// GET /device/profile.
std::expected<ProfileOut, api::PageClientError> fetch_profile(
    const SettingsClient& client, std::string_view credential, const core::CancelToken& cancel);

// PUT /device/account/ai-processing with {"choice": ...}; any 2xx answer is
// success and its body is not read.
std::expected<void, AccountError> put_ai_processing(
    const SettingsClient& client, std::string_view credential, AiChoice choice, const core::CancelToken& cancel);

// POST /device/account/deletion, no body.
std::expected<DeletionScheduled, AccountError> request_account_deletion(
    const SettingsClient& client, std::string_view credential, const core::CancelToken& cancel);

} // namespace quendry::page::settings
