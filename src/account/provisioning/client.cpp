#include "account/provisioning/client.hpp"

#include "api/error_body.hpp"
#include "api/fetch.hpp"
#include "api/request.hpp"

namespace quendry::account::provisioning {

ProvisioningClient new_client(std::string_view base_url)
{
    return ProvisioningClient {std::string(base_url), api::build_http_client(std::chrono::seconds(30)),
        api::build_http_client(std::chrono::seconds(10))};
}

std::string read_error_detail(const api::Response& response)
{
    if (response.body_error || response.body_skipped) return api::UNKNOWN_ERROR;
    auto body = api::decode_answer<ErrorBody>(response.body);
    if (!body) return api::UNKNOWN_ERROR;
    return std::move(body->detail);
}

std::expected<OkResponse, api::ClientError> post_credential_action(std::string_view action, std::string_view base_url,
    const api::HttpClient& client, std::string_view credential, const core::CancelToken& cancel)
{
    auto request = api::bearer_auth(
        api::make_request(api::Method::Post, base_url, api::ApiPath("/device/linux").segment(action)), credential);
    return api::fetch_sign_in<OkResponse>(client, request, read_error_detail, cancel);
}

bool revoke_confirmed(const std::expected<OkResponse, api::ClientError>& answer)
{
    return answer.has_value() || (answer.error().kind == api::ClientError::Kind::Api && answer.error().status == 401);
}

} // namespace quendry::account::provisioning
