// JSON as the copy's own files are read: a key given twice in any object
// refuses the whole document, and nothing may follow the value.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace quendry::localdata::export_::copy {

std::optional<nlohmann::json> parse_strict_json(std::string_view bytes);
// Any JSON value; a repeated key keeps its last value. None when not JSON.
std::optional<nlohmann::json> parse_lenient_json(std::string_view bytes);

} // namespace quendry::localdata::export_::copy
