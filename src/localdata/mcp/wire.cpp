#include "localdata/mcp/wire.hpp"

#include "localdata/mcp/compact_json.hpp"

#include <glib.h>

namespace quendry::localdata::mcp {

namespace {

bool is_white_space(gunichar c)
{
    switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

} // namespace

bool is_blank(std::string_view line)
{
    const char* p = line.data();
    const char* end = p + line.size();
    while (p < end) {
        gunichar c = g_utf8_get_char_validated(p, end - p);
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2) || !is_white_space(c)) return false;
        p = g_utf8_next_char(p);
    }
    return true;
}

std::expected<RpcRequest, RejectedMessage> parse_request(std::string_view line)
{
    Json value = Json::parse(line.begin(), line.end(), nullptr, false);
    if (value.is_discarded())
        return std::unexpected(RejectedMessage {RpcError::parse_error(std::string(NOT_JSON)), {}});
    auto method = value.is_object() ? value.find("method") : value.end();
    if (!value.is_object() || method == value.end() || !method->is_string()) {
        std::optional<Json> id;
        if (value.is_object()) {
            if (auto it = value.find("id"); it != value.end() && (it->is_number() || it->is_string())) id = *it;
        }
        return std::unexpected(RejectedMessage {RpcError::invalid_request(), std::move(id)});
    }
    RpcRequest request;
    request.method = method->get<std::string>();
    if (auto it = value.find("params"); it != value.end()) request.params = std::move(*it);
    if (auto it = value.find("id"); it != value.end() && !it->is_null()) request.id = std::move(*it);
    return request;
}

Json success_reply(const std::optional<Json>& id, Json result)
{
    Json reply = Json::object();
    reply["jsonrpc"] = "2.0";
    reply["id"] = id.value_or(Json(nullptr));
    reply["result"] = std::move(result);
    return reply;
}

Json error_reply(const std::optional<Json>& id, const RpcError& error)
{
    Json reply = Json::object();
    reply["jsonrpc"] = "2.0";
    reply["id"] = id.value_or(Json(nullptr));
    reply["error"] = Json {{"code", error.code}, {"message", error.message}};
    return reply;
}

std::string encode_reply(const Json& reply)
{
    std::string out;
    // One more for the line feed the server puts after it.
    out.reserve(compact_size_hint(reply) + 1);
    if (!append_compact(out, reply)) return std::string(UNENCODABLE_REPLY);
    return out;
}

} // namespace quendry::localdata::mcp
