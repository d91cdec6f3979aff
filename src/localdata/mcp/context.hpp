#pragma once

#include "localdata/export/copy/layout.hpp"

#include <chrono>
#include <string>

namespace quendry::localdata::mcp {

// Built once at start; read-only afterwards.
struct McpContext {
    export_::copy::LocalDirs dirs;
    std::string version = "1.0.0"; // the server's own, not the application's
};

using UtcTime = std::chrono::system_clock::time_point;

} // namespace quendry::localdata::mcp
