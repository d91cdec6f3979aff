// search_messages: a case-insensitive substring search over the person's
// conversation with the assistant, newest first.
#pragma once

#include "localdata/mcp/tools/datasets.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace quendry::localdata::mcp {

// The full Unicode lower-case mapping (not just ASCII).
std::string lower_case(std::string_view text);

// Rows that are objects whose string "content", lower-cased, holds the
// already lower-cased query; in their order.
std::vector<const Json*> filter_messages(const std::vector<const Json*>& rows, std::string_view lowered_query);

bool is_messages_dataset(std::string_view name);

ToolResult tool_search_messages(const McpContext& context, const SearchArgs& args, const OpenedCopy& copy);

} // namespace quendry::localdata::mcp
