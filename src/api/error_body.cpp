/*
 * Turns a failed answer into its detail text, falling back to "unknown error" when the body is
 * broken, skipped, undecodable or empty.
 */
#include "api/error_body.hpp"

#include "api/decode.hpp"

namespace quendry::api {

std::string read_error_detail(const Response& response)
{
    if (response.body_error || response.body_skipped) return UNKNOWN_ERROR;
    auto body = decode_answer<ErrorBody>(response.body);
    if (!body || body->detail.empty()) return UNKNOWN_ERROR;
    return std::move(body->detail);
}

} // namespace quendry::api
