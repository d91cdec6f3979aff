#include "api/client_error.hpp"

#include <nlohmann/json.hpp>

namespace quendry::api {

namespace {

std::string quoted(const std::string& text)
{
    // JSON string escaping is the same quoting the diagnostic form uses.
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace

std::string debug_text(const ClientError& error)
{
    switch (error.kind) {
    case ClientError::Kind::Network:
        return "Network(" + quoted(error.text) + ")";
    case ClientError::Kind::Api:
        return "Api { status: " + std::to_string(error.status) + ", detail: " + quoted(error.text) + " }";
    case ClientError::Kind::Malformed:
        return "Malformed(" + quoted(error.text) + ")";
    }
    return {};
}

} // namespace quendry::api
