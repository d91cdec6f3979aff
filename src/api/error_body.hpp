#pragma once

#include "api/transport.hpp"

#include <nlohmann/json_fwd.hpp>

#include <expected>
#include <string>

namespace quendry::api {

inline constexpr const char* UNKNOWN_ERROR = "unknown error";

// The device API's error body: one text field, `detail`, defaulted to empty
// for the page clients.
struct ErrorBody {
    std::string detail;

    static std::expected<ErrorBody, std::string> read_json(const nlohmann::json& json);
};

// The detail of a failed answer as the page clients read it: "unknown error"
// when the body could not be read, does not decode or has an empty detail.
// Never fails: the status wins over a broken body.
std::string read_error_detail(const Response& response);

} // namespace quendry::api
