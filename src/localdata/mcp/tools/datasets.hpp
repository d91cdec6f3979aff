// list_datasets, read_dataset and get_profile, and what every tool shares:
// the refusal texts and the note that the copy may be old.
#pragma once

#include "localdata/export/copy/access.hpp"
#include "localdata/mcp/context.hpp"
#include "localdata/mcp/tools/args.hpp"
#include "localdata/mcp/tools/row_scan.hpp"
#include "localdata/mcp/tools/schemas.hpp"

#include <array>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendry::localdata::mcp {

using export_::copy::CopyAccessError;
using export_::copy::OpenedCopy;

// The members tried, in order, for a row's own timestamp.
inline constexpr std::array<std::string_view, 8> DATASET_TIME_KEYS
    = {"ts", "played_at", "occurred_at", "day", "imported_at", "logged_at", "started_at", "date"};

// Older than this, a copy is stale.
inline constexpr std::int64_t STALE_AFTER_SECONDS = 172800;

using ToolResult = std::expected<ToolOutput, CopyAccessError>;

std::string copy_error_text(const CopyAccessError& error);
// What a failed pass over a dataset file tells the agent.
CopyAccessError dataset_file_error(const ScanError& error, std::string_view file);
std::optional<std::string> staleness_note(const OpenedCopy& copy, UtcTime now);
ToolOutput prepend_note(ToolOutput output, std::optional<std::string> note);

struct DatasetRows {
    std::string key;
    const Json* rows = nullptr; // an array inside the parsed file
};

std::optional<DatasetRows> dataset_rows(const Json& file);
std::optional<std::string_view> row_timestamp(const Json& row);
Json drop_null_fields(Json value);
Json dataset_entries(const std::vector<export_::copy::Dataset>& datasets, UtcTime now);

// A timestamp passes "since" when its first n bytes are at or after since's
// first n, n being the shorter length.
bool at_or_after(std::string_view timestamp, std::string_view since);

ToolResult tool_list_datasets(const OpenedCopy& copy, UtcTime now);
ToolResult tool_read_dataset(const McpContext& context, const ReadDatasetArgs& args, const OpenedCopy& copy);
ToolResult tool_get_profile(const McpContext& context, const OpenedCopy& copy);

// Compact JSON, members sorted by key.
std::string compact(const Json& value);
// `object` in compact form with one more member, `key`, whose value is
// already compact JSON text; `object` must not hold `key`.
std::string compact_with(const Json& object, std::string_view key, std::string value);

} // namespace quendry::localdata::mcp
