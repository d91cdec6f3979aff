#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace quendry::localdata::export_::copy {

// Any JSON value, as the agents' road reads the copy's files: a repeated key
// keeps its last value. None when the bytes are not JSON.
std::optional<nlohmann::json> parse_lenient_json(std::string_view bytes);

} // namespace quendry::localdata::export_::copy
