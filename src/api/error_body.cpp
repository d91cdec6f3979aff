#include "api/error_body.hpp"

#include "api/decode.hpp"

#include <nlohmann/json.hpp>

namespace quendry::api {

std::expected<ErrorBody, std::string> ErrorBody::read_json(const nlohmann::json& json)
{
    if (!json.is_object()) return std::unexpected(std::string("ErrorBody: expected an object"));
    ErrorBody body;
    if (auto it = json.find("detail"); it != json.end()) {
        if (!it->is_string()) return std::unexpected(std::string("ErrorBody: detail is not text"));
        body.detail = it->get<std::string>();
    }
    return body;
}

std::string read_error_detail(const Response& response)
{
    if (response.body_error || response.body_skipped) return UNKNOWN_ERROR;
    auto body = decode_answer<ErrorBody>(response.body);
    if (!body || body->detail.empty()) return UNKNOWN_ERROR;
    return std::move(body->detail);
}

} // namespace quendry::api
