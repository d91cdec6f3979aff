// The account gate's three requests, on the settings client with the
// bearer credential; run on the gate's worker.
#pragma once

#include "account/auth/records.hpp"
#include "api/page_client_error.hpp"
#include "core/worker_cancel.hpp"
#include "page/settings/client.hpp"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace quendry::window::account_gate {

struct SaveError {
    enum class Kind : std::uint8_t { Network, SignedOut, AgeIneligible, InvalidDate, DeletionPending, Api, Malformed };
    Kind kind = Kind::Network;
    std::uint16_t status = 0; // Api only
    std::string detail;
    bool operator==(const SaveError&) const = default;
};

// GET /device/profile.
std::expected<account::auth::ProfileOut, api::PageClientError> fetch_profile(
    const page::settings::SettingsClient& client, std::string_view credential, const core::CancelToken& cancel);
// PUT /device/account/birth-date with {"birth_date": "YYYY-MM-DD"}.
std::expected<void, SaveError> save_birth_date(const page::settings::SettingsClient& client,
    std::string_view credential, std::string_view date, const core::CancelToken& cancel);
// PUT /device/account/ai-processing with {"choice": ...}; any 2xx is success.
std::expected<void, SaveError> save_ai_choice(const page::settings::SettingsClient& client, std::string_view credential,
    account::auth::AiChoice choice, const core::CancelToken& cancel);

} // namespace quendry::window::account_gate
