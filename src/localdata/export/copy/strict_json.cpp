#include "localdata/export/copy/strict_json.hpp"

#include <set>
#include <string>
#include <vector>

namespace quendry::localdata::export_::copy {

std::optional<nlohmann::json> parse_strict_json(std::string_view bytes)
{
    using nlohmann::json;
    std::vector<std::set<std::string>> seen;
    bool repeated = false;
    auto check = [&](int, json::parse_event_t event, json& parsed) {
        switch (event) {
        case json::parse_event_t::object_start: seen.emplace_back(); break;
        case json::parse_event_t::object_end:
            if (!seen.empty()) seen.pop_back();
            break;
        case json::parse_event_t::key:
            if (!seen.empty() && !seen.back().insert(parsed.get<std::string>()).second) repeated = true;
            break;
        default: break;
        }
        return true;
    };
    json value = json::parse(bytes.begin(), bytes.end(), check, false);
    if (value.is_discarded() || repeated) return std::nullopt;
    return value;
}

std::optional<nlohmann::json> parse_lenient_json(std::string_view bytes)
{
    auto value = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

} // namespace quendry::localdata::export_::copy
