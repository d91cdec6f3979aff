/*
 * Sends the one-time-code request and turns the device API's reply into resend and expiry timings.
 * request_otp builds a JSON POST and sends it once. It maps a transport failure, a non-2xx status
 * and an unreadable body to a ClientError, and only then hands the body to decode_otp_response.
 */
#include "account/auth/otp.hpp"

#include "api/request.hpp"
#include "api/transport.hpp"
#include "core/record/codec.hpp"

#include <nlohmann/json.hpp>

#include <limits>

namespace quendry::account::auth {

namespace {

bool is_success(std::uint16_t status)
{
    return status >= 200 && status <= 299;
}

// A JSON integer from 0 to the largest signed 64-bit value; fractions,
// exponents and larger numbers do not count.
std::uint64_t read_seconds(const nlohmann::json& json, const char* key, std::uint64_t fallback)
{
    if (!json.is_object()) return fallback;
    const auto it = json.find(key);
    if (it == json.end()) return fallback;
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        // An unsigned value above the signed 64-bit maximum, such as 2^63, is treated as
        // unreadable and falls back.
        return value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ? value : fallback;
    }
    if (it->is_number_integer()) {
        const auto value = it->get<std::int64_t>();
        return value >= 0 ? static_cast<std::uint64_t>(value) : fallback;
    }
    return fallback;
}

} // namespace

OtpTiming decode_otp_response(std::string_view body)
{
    // nlohmann reads 12.5 and 1e3 as floating numbers, so they fall back.
    const auto json = nlohmann::json::parse(body, nullptr, false);
    if (json.is_discarded()) return {};
    return {read_seconds(json, "retry_after_seconds", 30), read_seconds(json, "expires_in_seconds", 300)};
}

std::string describe_retry_wait(const OtpTiming& timing)
{
    // Example: expires_in 300 gives "5 minutes", 179 gives "2 minutes" because the division
    // truncates, and 90 gives "a minute".
    if (timing.expires_in < 120) return "a minute";
    return std::to_string(timing.expires_in / 60) + " minutes";
}

std::expected<OtpTiming, api::ClientError> request_otp(
    const provisioning::ProvisioningClient& client, std::string_view handle)
{
    auto request = api::with_json_body(api::make_request(api::Method::Post, client.base_url, "/device/otp/request"),
        core::record::encode_compact(OtpRequest {std::string(handle)}));
    auto sent = api::send(client.long_client, request, core::CancelToken());
    if (!sent) return std::unexpected(api::ClientError::network(std::move(sent.error())));
    if (!is_success(sent->status)) {
        return std::unexpected(api::ClientError::api(sent->status, provisioning::read_error_detail(*sent)));
    }
    // Checked only after the status, so an error status is reported as an API error even when its
    // body failed to arrive.
    if (sent->body_error) return std::unexpected(api::ClientError::network(std::move(*sent->body_error)));
    return decode_otp_response(sent->body);
}

} // namespace quendry::account::auth
