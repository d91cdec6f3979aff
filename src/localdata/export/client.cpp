#include "localdata/export/client.hpp"

#include "api/decode.hpp"
#include "api/error_body.hpp"
#include "api/request.hpp"
#include "api/transport.hpp"

namespace quendry::localdata::export_ {

namespace {

// An error answer's body is only read for its detail; more than this is
// not an error body.
constexpr std::size_t ERROR_BODY_LIMIT = 64 * 1024;

api::Request export_request(const ExportClient& client, api::PathLiteral path, std::string_view credential)
{
    return api::bearer_auth(api::make_request(api::Method::Get, client.base_url, path), credential);
}

// The statuses every request of this client classifies alike; none for a
// 2xx answer.
std::optional<ExportError> classify_status(std::uint16_t status, const api::Response& response)
{
    if (status == 401) return ExportError::signed_out();
    if (status == 429) return ExportError::budget_refused(api::read_error_detail(response));
    if (status >= 200 && status <= 299) return std::nullopt;
    return ExportError::api(status, api::read_error_detail(response));
}

std::expected<std::string, ExportError> fetch_body(
    const ExportClient& client, api::PathLiteral path, std::string_view credential, const core::CancelToken& cancel)
{
    auto request = export_request(client, path, credential);
    auto sent = api::send(client.json_client, request, cancel);
    if (!sent) return std::unexpected(ExportError::network());
    if (auto failure = classify_status(sent->status, *sent)) return std::unexpected(*failure);
    if (sent->body_error) return std::unexpected(ExportError::malformed());
    return std::move(sent->body);
}

} // namespace

ExportClient new_client(std::string base_url)
{
    return ExportClient {
        .base_url = std::move(base_url), .json_client = api::build_http_client(std::chrono::seconds(14))};
}

std::optional<ExportClient> new_client(std::optional<std::string> base_url)
{
    if (!base_url) return std::nullopt;
    return new_client(std::move(*base_url));
}

std::expected<nlohmann::json, ExportError> fetch_profile_json(
    const ExportClient& client, std::string_view credential, const core::CancelToken& cancel)
{
    auto body = fetch_body(client, "/device/profile", credential, cancel);
    if (!body) return std::unexpected(body.error());
    auto value = nlohmann::json::parse(*body, nullptr, false);
    if (value.is_discarded()) return std::unexpected(ExportError::malformed());
    return value;
}

std::expected<DatasetsPayload, ExportError> fetch_datasets(
    const ExportClient& client, std::string_view credential, const core::CancelToken& cancel)
{
    auto body = fetch_body(client, "/device/datasets", credential, cancel);
    if (!body) return std::unexpected(body.error());
    auto payload = api::decode_answer<DatasetsPayload>(*body);
    if (!payload) return std::unexpected(ExportError::malformed());
    return std::move(*payload);
}

std::expected<api::BodyStream, ExportError> request_export(
    const ExportClient& client, std::string_view credential, const core::CancelToken& cancel)
{
    auto request = api::with_query(export_request(client, "/device/export", credential), {{"format", "json"}});
    auto stream
        = api::BodyStream::open(request, {.connect = client.connect_wait, .headers = client.export_wait}, cancel);
    if (!stream) return std::unexpected(ExportError::network());
    auto status = stream->status();
    if (status >= 200 && status <= 299) return std::move(*stream);
    api::Response answer {.status = status, .body = {}, .body_error = std::nullopt, .body_skipped = false};
    if (status != 401) {
        auto rest = stream->read_rest(ERROR_BODY_LIMIT, client.stall_limit, cancel);
        if (rest)
            answer.body = std::move(*rest);
        else
            answer.body_error = "the error body could not be read";
    }
    return std::unexpected(*classify_status(status, answer));
}

} // namespace quendry::localdata::export_
