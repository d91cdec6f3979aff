#include "page/settings/client.hpp"

namespace quendry::page::settings {

SettingsClient new_client(std::string_view base_url)
{
    return SettingsClient {std::string(base_url), api::build_http_client(std::chrono::seconds(30))};
}

std::string client_error_text(const api::PageClientError& error)
{
    using Kind = api::PageClientError::Kind;
    switch (error.kind) {
    case Kind::Network:
        return "could not reach the server";
    case Kind::SignedOut:
        return "this device is no longer signed in";
    case Kind::Api:
        return "server refused the request (" + std::to_string(error.status) + "): " + error.text;
    default:
        return "the server's response could not be understood";
    }
}

} // namespace quendry::page::settings
