#pragma once

namespace quendry::localdata::mcp {

// Serves MCP on standard input and output until standard input ends; the
// result is the process exit status.
int serve_stdio();

} // namespace quendry::localdata::mcp
