#include "api/classify.hpp"

#include "api/error_body.hpp"

namespace quendry::api {

namespace {

bool is_success(std::uint16_t status)
{
    return status >= 200 && status <= 299;
}

} // namespace

WantsBody wants_body_for(const StatusRules& rules)
{
    return [rules](std::uint16_t status) {
        if (rules.read_body_first) return true;
        if (status == 401) return false;
        if (status == 404 && rules.not_found) return false;
        return true;
    };
}

std::expected<Response, PageClientError> classify_page(SendResult sent, const StatusRules& rules)
{
    using Kind = PageClientError::Kind;
    if (!sent) return std::unexpected(PageClientError::network(std::move(sent.error())));
    Response& response = *sent;
    auto status = response.status;
    if (status == 401) return std::unexpected(PageClientError::signed_out());
    if (status == 404 && rules.not_found) return std::unexpected(PageClientError {Kind::NotFound, 0, {}});
    if (status == 403 && rules.ai_declined) {
        auto detail = read_error_detail(response);
        if (detail == "ai_declined") return std::unexpected(PageClientError {Kind::AiDeclined, 0, {}});
        return std::unexpected(PageClientError::api(status, std::move(detail)));
    }
    if (status == 409 && rules.conflict) {
        return std::unexpected(PageClientError {Kind::Conflict, 0, read_error_detail(response)});
    }
    if (status == 422 && rules.unprocessable) {
        return std::unexpected(PageClientError {Kind::Unprocessable, 0, read_error_detail(response)});
    }
    if (status == 429 && rules.rate_limited) {
        // The recall client's RateLimited carries no detail.
        std::string detail = rules.not_found ? std::string() : read_error_detail(response);
        return std::unexpected(PageClientError {Kind::RateLimited, 0, std::move(detail)});
    }
    if (is_success(status)) {
        if (response.body_error) return std::unexpected(PageClientError::malformed(*response.body_error));
        return std::move(response);
    }
    return std::unexpected(PageClientError::api(status, read_error_detail(response)));
}

std::expected<Response, ClientError> classify_sign_in(SendResult sent, const DetailReader& read_detail)
{
    if (!sent) return std::unexpected(ClientError::network(std::move(sent.error())));
    Response& response = *sent;
    if (is_success(response.status)) {
        if (response.body_error) return std::unexpected(ClientError::malformed(*response.body_error));
        return std::move(response);
    }
    return std::unexpected(ClientError::api(response.status, read_detail(response)));
}

} // namespace quendry::api
