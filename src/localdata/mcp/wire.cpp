#include "localdata/mcp/wire.hpp"

#include "localdata/mcp/compact_json.hpp"
#include "localdata/mcp/line_json.hpp"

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
    static constexpr std::string_view KEYS[] = {"method", "id", "params"};
    auto members = read_line_members(line, KEYS);
    if (!members) return std::unexpected(RejectedMessage {RpcError::parse_error(std::string(NOT_JSON)), {}});
    const auto& method = members->values[0];
    const auto& id = members->values[1];
    const auto& params = members->values[2];
    if (!members->is_object || !method || !method->starts_with('"')) {
        std::optional<Json> rejected_id;
        if (id && !id->empty()
            && (id->front() == '"' || id->front() == '-' || (id->front() >= '0' && id->front() <= '9')))
            rejected_id = build_value(*id);
        return std::unexpected(RejectedMessage {RpcError::invalid_request(), std::move(rejected_id)});
    }
    RpcRequest request;
    auto method_value = build_value(*method);
    request.method = std::move(method_value.get_ref<std::string&>());
    if (id && *id != "null") request.id = build_value(*id);
    // Only tools/call reads its params, and only a request with an id runs;
    // anything else a line carries is checked but never built.
    if (params && request.id && request.method == "tools/call") request.params = build_value(*params);
    return request;
}

Json success_reply(std::optional<Json> id, Json result)
{
    Json reply = Json::object();
    reply["jsonrpc"] = "2.0";
    reply["id"] = id ? std::move(*id) : Json(nullptr);
    reply["result"] = std::move(result);
    return reply;
}

Json error_reply(std::optional<Json> id, const RpcError& error)
{
    Json reply = Json::object();
    reply["jsonrpc"] = "2.0";
    reply["id"] = id ? std::move(*id) : Json(nullptr);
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
