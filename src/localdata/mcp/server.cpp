#include "localdata/mcp/server.hpp"

#include <cstdio>

namespace quendry::localdata::mcp {

int serve_stdio()
{
    // The agent's requests are not answered yet; reading to the end keeps
    // the agent's pipe from filling while it waits.
    char buffer[4096];
    while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
    }
    return 0;
}

} // namespace quendry::localdata::mcp
