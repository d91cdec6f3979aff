// What the agent is told about the tools, and the shape of a tool's answer.
#pragma once

#include "localdata/mcp/wire.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace quendry::localdata::mcp {

inline constexpr std::int64_t READ_LIMIT_DEFAULT = 100;
inline constexpr std::int64_t READ_LIMIT_MAX = 1000;
inline constexpr std::int64_t SEARCH_LIMIT_DEFAULT = 20;
inline constexpr std::int64_t SEARCH_LIMIT_MAX = 200;

struct ToolOutput {
    std::vector<std::string> content;
    bool is_error = false;
};

ToolOutput tool_text(std::string text);
ToolOutput tool_error(std::string text);

// Each text as {"type": "text", "text": ...}.
Json text_content(std::vector<std::string> texts);
Json tool_result(ToolOutput output);

// list_datasets, read_dataset, get_profile, search_messages.
Json mcp_tool_list();

} // namespace quendry::localdata::mcp
