#pragma once

#include <cstdint>
#include <string>

namespace quendry::api {

// The error of the sign-in client and the credential actions: exactly
// Network (transport failure), Api (status and error detail) and Malformed
// (a 2xx answer that could not be read or decoded).
struct ClientError {
    enum class Kind : std::uint8_t { Network, Api, Malformed };

    Kind kind = Kind::Network;
    std::uint16_t status = 0; // Api only
    std::string text; // the description, or the Api detail

    static ClientError network(std::string description) { return {Kind::Network, 0, std::move(description)}; }
    static ClientError api(std::uint16_t status, std::string detail) { return {Kind::Api, status, std::move(detail)}; }
    static ClientError malformed(std::string description) { return {Kind::Malformed, 0, std::move(description)}; }

    bool operator==(const ClientError&) const = default;
};

// The diagnostic form: `Network("…")`, `Api { status: 500, detail: "…" }`,
// `Malformed("…")`.
std::string debug_text(const ClientError& error);

} // namespace quendry::api
