#include "account/provisioning/client.hpp"

#include "api/error_body.hpp"
#include "api/fetch.hpp"
#include "api/request.hpp"

#include <nlohmann/json.hpp>

namespace quendry::account::provisioning {

ProvisioningClient new_client(std::string_view base_url)
{
    return ProvisioningClient{std::string(base_url), api::build_http_client(std::chrono::seconds(30)),
        api::build_http_client(std::chrono::seconds(10))};
}

std::expected<ErrorBody, std::string> ErrorBody::read_json(const nlohmann::json& json)
{
    if (!json.is_object()) return std::unexpected(std::string("ErrorBody: expected an object"));
    auto it = json.find("detail");
    if (it == json.end()) return std::unexpected(std::string("ErrorBody: missing field `detail`"));
    if (!it->is_string()) return std::unexpected(std::string("ErrorBody: detail is not text"));
    return ErrorBody{it->get<std::string>()};
}

std::expected<OkResponse, std::string> OkResponse::read_json(const nlohmann::json& json)
{
    if (!json.is_object()) return std::unexpected(std::string("OkResponse: expected an object"));
    auto it = json.find("ok");
    if (it == json.end()) return std::unexpected(std::string("OkResponse: missing field `ok`"));
    if (!it->is_boolean()) return std::unexpected(std::string("OkResponse: ok is not a boolean"));
    return OkResponse{it->get<bool>()};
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
        api::make_request(api::Method::Post, base_url, "/device/linux/" + std::string(action)), credential);
    return api::fetch_sign_in<OkResponse>(client, request, read_error_detail, cancel);
}

} // namespace quendry::account::provisioning
