#pragma once

#include "localdata/mcp/context.hpp"
#include "localdata/mcp/wire.hpp"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace quendry::localdata::mcp {

// The answer to one request with an id: a result value or an error.
std::expected<Json, RpcError> dispatch(const McpContext& context, const RpcRequest& request, UtcTime now);

// One line (line ending removed, known to be UTF-8): the reply line, or none
// when no reply is due (a blank line or a notification).
std::optional<std::string> mcp_handle_message(const McpContext& context, std::string_view line, UtcTime now);

// Serves until `in` ends or `out` fails; always 0. The streams are locked
// for the whole run.
int serve(const McpContext& context, std::FILE* in, std::FILE* out, std::FILE* err);

// The `--mcp-server` run mode on the process's standard streams; the result
// is the exit status.
int mcp_serve_stdio();

} // namespace quendry::localdata::mcp
