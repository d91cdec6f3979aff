#pragma once

#include "api/transport.hpp"

#include "core/record/codec.hpp"

#include <string>
#include <tuple>

namespace quendry::api {

inline constexpr const char* UNKNOWN_ERROR = "unknown error";

// The device API's error body: one text field, `detail`, defaulted to empty
// for the page clients.
struct ErrorBody {
    std::string detail;

    static constexpr std::string_view record_name = "ErrorBody";
    static constexpr auto record_fields() { return std::tuple {core::record::defaulted("detail", &ErrorBody::detail)}; }
};

// The detail of a failed answer as the page clients read it: "unknown error"
// when the body could not be read, does not decode or has an empty detail.
// Never fails: the status wins over a broken body.
std::string read_error_detail(const Response& response);

} // namespace quendry::api
