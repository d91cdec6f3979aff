// JSON-RPC 2.0 as the MCP server speaks it: one message per line, replies
// as compact JSON with every object's members in ascending byte order.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quendry::localdata::mcp {

using Json = nlohmann::json;

struct RpcRequest {
    std::string method;
    Json params = Json::object();
    std::optional<Json> id; // none for a notification ("id" missing or null)
};

struct RpcError {
    std::int64_t code = 0;
    std::string message;

    static RpcError parse_error(std::string message) { return {-32700, std::move(message)}; }
    static RpcError invalid_request() { return {-32600, "Invalid Request: no method"}; }
    static RpcError method_not_found(std::string_view method)
    {
        return {-32601, "Method not found: " + std::string(method)};
    }
    static RpcError invalid_params(std::string message) { return {-32602, std::move(message)}; }
};

inline constexpr std::string_view NOT_UTF8 = "stdin line was not valid UTF-8";
inline constexpr std::string_view NOT_JSON = "Parse error: not valid JSON";
// What stands in for a reply that cannot be encoded.
inline constexpr std::string_view UNENCODABLE_REPLY
    = R"({"error":{"code":-32603,"message":"Internal error: unencodable result"},"id":null,"jsonrpc":"2.0"})";

struct RejectedMessage {
    RpcError error;
    std::optional<Json> id;
};

std::expected<RpcRequest, RejectedMessage> parse_request(std::string_view line);

// The id is moved into the reply: an id may nest as deep as the line allows,
// and a copy of it would follow that nesting on the call stack.
Json success_reply(std::optional<Json> id, Json result);
Json error_reply(std::optional<Json> id, const RpcError& error);

// One line without its line feed; UNENCODABLE_REPLY when writing fails.
std::string encode_reply(const Json& reply);

// True when the text holds nothing but characters of the Unicode White_Space
// property.
bool is_blank(std::string_view line);

} // namespace quendry::localdata::mcp
