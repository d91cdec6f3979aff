// Asking the device API to send a one-time code, and what its answer says
// about resending and expiry.
#pragma once

#include "account/provisioning/client.hpp"
#include "api/client_error.hpp"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <tuple>

namespace quendry::account::auth {

// The code request's body.
struct OtpRequest {
    std::string handle; // E.164

    static constexpr std::string_view record_name = "OtpRequest";
    static constexpr auto record_fields() { return std::tuple {core::record::required("handle", &OtpRequest::handle)}; }
};

struct OtpTiming {
    std::uint64_t retry_after = 30;
    std::uint64_t expires_in = 300;
};

// Never fails: members that are missing or not a non-negative signed 64-bit
// integer keep their defaults (30 and 300 seconds).
OtpTiming decode_otp_response(std::string_view body);

// How long the code stays valid: "a minute" below two minutes, else whole minutes.
std::string describe_retry_wait(const OtpTiming& timing);

// POST /device/otp/request with the 30-second client, one attempt.
std::expected<OtpTiming, api::ClientError> request_otp(
    const provisioning::ProvisioningClient& client, std::string_view handle);

} // namespace quendry::account::auth
