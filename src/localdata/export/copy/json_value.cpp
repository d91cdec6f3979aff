#include "localdata/export/copy/json_value.hpp"

namespace quendry::localdata::export_::copy {

std::optional<nlohmann::json> parse_lenient_json(std::string_view bytes)
{
    auto value = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

} // namespace quendry::localdata::export_::copy
