// One device API request as the request path sends it: base URL text with
// the path (api/path.hpp) appended as is, form-encoded query pairs, an
// optional compact JSON body and the bearer credential.
#pragma once

#include "api/path.hpp"
#include "api/sensitive_text.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quendry::api {

enum class Method { Get, Post, Put, Delete };

using QueryPairs = std::vector<std::pair<std::string, std::string>>;

struct Request {
    Method method = Method::Get;
    // Base URL followed directly by the path: a base ending in "/" keeps
    // its double slash, as the server expects.
    std::string url;
    QueryPairs query;
    std::optional<std::string> json_body;
    // The whole "Authorization" value; empty when the request carries none.
    SensitiveText authorization;
};

// The path is a literal or an ApiPath built from segments; plain text
// does not compile here.
Request make_request(Method method, std::string_view base_url, PathLiteral path);
Request make_request(Method method, std::string_view base_url, const ApiPath& path);
// A request to an address that comes whole from a trusted document (the
// update feed and the image it names), not a device API path.
Request make_address_request(Method method, std::string_view address);

// Adds "Authorization: Bearer <credential>", kept out of every diagnostic.
Request bearer_auth(Request request, std::string_view credential);

Request with_query(Request request, QueryPairs pairs);
Request with_json_body(Request request, std::string compact_json);

// application/x-www-form-urlencoded: spaces as "+", the rest of what is not
// unreserved as %XX.
std::string form_encode(const QueryPairs& pairs);

std::string_view method_name(Method method);

} // namespace quendry::api
