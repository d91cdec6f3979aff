/*
 * Builds and sends the account gate's profile read and its two saves, and turns each HTTP outcome
 * into a value the gate can act on. fetch_profile leaves decoding and error mapping to api::fetch.
 * Both saves go through put_json and then classify_save, which sorts send failures, 401, the
 * birth-date refusals and other statuses into SaveError kinds. Only the birth-date save reads its
 * success body.
 */
#include "window/account_gate/requests.hpp"

#include "api/error_body.hpp"
#include "api/fetch.hpp"
#include "api/request.hpp"

#include <nlohmann/json.hpp>

namespace quendry::window::account_gate {

namespace {

using Kind = SaveError::Kind;

// Serialises the body with dump() and attaches it as the JSON payload of a bearer-authenticated
// PUT to the client's base URL.
api::Request put_json(const page::settings::SettingsClient& client, std::string_view credential, api::PathLiteral path,
    const nlohmann::json& body)
{
    auto request = api::make_request(api::Method::Put, client.base_url, path);
    request = api::bearer_auth(std::move(request), credential);
    return api::with_json_body(std::move(request), body.dump());
}

// Network, 401, the singled-out refusals, then any other status with its
// detail; a 2xx answer is handed back for the caller to read.
std::expected<api::Response, SaveError> classify_save(api::SendResult sent, bool birth_date)
{
    // A failed send has no status, so 0 is stored and the send error becomes the detail.
    if (!sent) return std::unexpected(SaveError {Kind::Network, 0, sent.error()});
    auto& response = *sent;
    // 401 is checked before the 2xx range and before any detail is read, so a signed-out answer
    // never carries a detail.
    if (response.status == 401) return std::unexpected(SaveError {Kind::SignedOut, 401, {}});
    if (response.status >= 200 && response.status < 300) return std::move(response);
    std::string detail = api::read_error_detail(response);
    // A refusal must match on status and detail together. A 422 with "age_ineligible" becomes
    // AgeIneligible, while a 422 with any other detail, or any status on the AI save, falls
    // through to Api with its status and detail.
    if (birth_date) {
        struct Refusal {
            std::uint16_t status;
            std::string_view detail;
            Kind kind;
        };
        static constexpr Refusal REFUSALS[] = {
            {422, "age_ineligible", Kind::AgeIneligible},
            {422, "invalid_birth_date", Kind::InvalidDate},
            {403, "deletion_pending", Kind::DeletionPending},
        };
        for (const auto& refusal : REFUSALS) {
            if (response.status == refusal.status && detail == refusal.detail) {
                return std::unexpected(SaveError {refusal.kind, refusal.status, detail});
            }
        }
    }
    return std::unexpected(SaveError {Kind::Api, response.status, std::move(detail)});
}

// Handed to api::send as a per-status predicate. It is false only for 401, whose answer
// classify_save reports without a detail.
bool wants_error_body(std::uint16_t status)
{
    return status != 401;
}

} // namespace

std::expected<account::auth::ProfileOut, api::PageClientError> fetch_profile(
    const page::settings::SettingsClient& client, std::string_view credential, const core::CancelToken& cancel)
{
    auto request
        = api::bearer_auth(api::make_request(api::Method::Get, client.base_url, "/device/profile"), credential);
    return api::fetch<account::auth::ProfileOut>(client.http, request, page::settings::SETTINGS_RULES, cancel);
}

std::expected<void, SaveError> save_birth_date(const page::settings::SettingsClient& client,
    std::string_view credential, std::string_view date, const core::CancelToken& cancel)
{
    auto request = put_json(client, credential, "/device/account/birth-date", {{"birth_date", std::string(date)}});
    auto answer = classify_save(api::send(client.http, request, cancel, wants_error_body), true);
    if (!answer) return std::unexpected(std::move(answer.error()));
    // A 2xx whose body failed to read or decode is Malformed with status 0. The decoded record is
    // only checked, not returned.
    if (answer->body_error) return std::unexpected(SaveError {Kind::Malformed, 0, *answer->body_error});
    auto record = api::decode_answer<account::auth::BirthDateSet>(answer->body);
    if (!record) return std::unexpected(SaveError {Kind::Malformed, 0, record.error()});
    return {};
}

std::expected<void, SaveError> save_ai_choice(const page::settings::SettingsClient& client, std::string_view credential,
    account::auth::AiChoice choice, const core::CancelToken& cancel)
{
    // Any value other than Granted is sent as "declined".
    std::string text = choice == account::auth::AiChoice::Granted ? "granted" : "declined";
    auto request = put_json(client, credential, "/device/account/ai-processing", {{"choice", text}});
    auto answer = classify_save(api::send(client.http, request, cancel, wants_error_body), false);
    // Only the status decides the outcome; the 2xx body is never read.
    if (!answer) return std::unexpected(std::move(answer.error()));
    return {};
}

} // namespace quendry::window::account_gate
