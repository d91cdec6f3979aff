#include "page/settings/account.hpp"

#include "api/decode.hpp"
#include "api/error_body.hpp"
#include "api/fetch.hpp"
#include "api/request.hpp"

#include <nlohmann/json.hpp>

namespace quendry::page::settings {

namespace {

using Kind = AccountError::Kind;

struct Refusal {
    std::uint16_t status;
    std::string_view detail;
    Kind kind;
};

// Only the deletion request singles these out; elsewhere they are Api.
constexpr Refusal DELETION_REFUSALS[] = {
    {403, "deletion_pending", Kind::DeletionPending},
    {422, "age_ineligible", Kind::AgeIneligible},
    {422, "invalid_birth_date", Kind::InvalidBirthDate},
};

bool wants_error_body(std::uint16_t status)
{
    return status != 401;
}

// A 2xx answer to read, or the account error.
std::expected<api::Response, AccountError> classify(api::SendResult sent, std::span<const Refusal> refusals)
{
    if (!sent) return std::unexpected(AccountError {Kind::Network, 0, sent.error()});
    auto& response = *sent;
    if (response.status == 401) return std::unexpected(AccountError {Kind::SignedOut, 401, {}});
    if (response.status >= 200 && response.status < 300) return std::move(response);
    std::string detail = api::read_error_detail(response);
    for (const auto& refusal : refusals) {
        if (response.status == refusal.status && detail == refusal.detail) {
            return std::unexpected(AccountError {refusal.kind, refusal.status, std::move(detail)});
        }
    }
    return std::unexpected(AccountError {Kind::Api, response.status, std::move(detail)});
}

} // namespace

std::string_view ai_choice_text(AiChoice choice)
{
    return choice == AiChoice::Granted ? "granted" : "declined";
}

std::expected<ProfileOut, api::PageClientError> fetch_profile(
    const SettingsClient& client, std::string_view credential, const core::CancelToken& cancel)
{
    auto request
        = api::bearer_auth(api::make_request(api::Method::Get, client.base_url, "/device/profile"), credential);
    return api::fetch<ProfileOut>(client.http, request, SETTINGS_RULES, cancel);
}

std::expected<void, AccountError> put_ai_processing(
    const SettingsClient& client, std::string_view credential, AiChoice choice, const core::CancelToken& cancel)
{
    auto request = api::make_request(api::Method::Put, client.base_url, "/device/account/ai-processing");
    request = api::bearer_auth(std::move(request), credential);
    nlohmann::json body {{"choice", std::string(ai_choice_text(choice))}};
    request = api::with_json_body(std::move(request), body.dump());
    auto answer = classify(api::send(client.http, request, cancel, wants_error_body), {});
    if (!answer) return std::unexpected(std::move(answer.error()));
    return {};
}

std::expected<DeletionScheduled, AccountError> request_account_deletion(
    const SettingsClient& client, std::string_view credential, const core::CancelToken& cancel)
{
    auto request = api::bearer_auth(
        api::make_request(api::Method::Post, client.base_url, "/device/account/deletion"), credential);
    auto answer = classify(api::send(client.http, request, cancel, wants_error_body), DELETION_REFUSALS);
    if (!answer) return std::unexpected(std::move(answer.error()));
    if (answer->body_error) return std::unexpected(AccountError {Kind::Malformed, 0, *answer->body_error});
    auto record = api::decode_answer<DeletionScheduled>(answer->body);
    if (!record) return std::unexpected(AccountError {Kind::Malformed, 0, record.error()});
    return std::move(*record);
}

} // namespace quendry::page::settings
