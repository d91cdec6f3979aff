// The sign-in client: the API base URL and two HTTP clients (30 s and 10 s),
// and the credential actions "verify" and "revoke".
#pragma once

#include "api/client_error.hpp"
#include "api/http_client.hpp"
#include "api/transport.hpp"

#include "core/record/codec.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace quendry::account::provisioning {

struct ProvisioningClient {
    std::string base_url;
    api::HttpClient long_client; // 30 s
    api::HttpClient short_client; // 10 s
};

ProvisioningClient new_client(std::string_view base_url);

// The sign-in client's error body: `detail` is required here, and an empty
// detail is kept as it is.
struct ErrorBody {
    std::string detail;

    static constexpr std::string_view record_name = "ErrorBody";
    static constexpr auto record_fields() { return std::tuple {core::record::required("detail", &ErrorBody::detail)}; }
};

struct OkResponse {
    bool ok = false;

    static constexpr std::string_view record_name = "OkResponse";
    static constexpr auto record_fields() { return std::tuple {core::record::required("ok", &OkResponse::ok)}; }
};

std::string read_error_detail(const api::Response& response);

// POST base URL + "/device/linux/" + action ("verify" or "revoke") with the
// bearer credential and no body. Every non-2xx status, 401 included, is Api:
// what it means is the caller's.
std::expected<OkResponse, api::ClientError> post_credential_action(std::string_view action, std::string_view base_url,
    const api::HttpClient& client, std::string_view credential, const core::CancelToken& cancel);

// Whether a "revoke" answer shows the credential is no longer accepted: a
// success, or a 401 (the server no longer knows it).
bool revoke_confirmed(const std::expected<OkResponse, api::ClientError>& answer);

} // namespace quendry::account::provisioning
