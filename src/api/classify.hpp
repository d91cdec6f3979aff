// Classification of an answer, in this order: the send failed (Network);
// 401 (SignedOut, body not read); the statuses the client singles out; 2xx
// (the body is the record's); anything else (Api with the error detail).
#pragma once

#include "api/client_error.hpp"
#include "api/page_client_error.hpp"
#include "api/transport.hpp"

#include <expected>
#include <functional>

namespace quendry::api {

// The body-reading choice that goes with the rules: a 401 (and the recall
// client's 404) is classified without reading its body.
WantsBody wants_body_for(const StatusRules& rules);

// A 2xx response to decode, or the page client error.
std::expected<Response, PageClientError> classify_page(SendResult sent, const StatusRules& rules);

using DetailReader = std::function<std::string(const Response&)>;

// The sign-in client's classification: no signed-out case, every non-2xx
// status is Api with the detail its reader gives.
std::expected<Response, ClientError> classify_sign_in(SendResult sent, const DetailReader& read_detail);

} // namespace quendry::api
