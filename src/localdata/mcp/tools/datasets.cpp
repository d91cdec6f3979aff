#include "localdata/mcp/tools/datasets.hpp"

#include "core/rfc3339.hpp"
#include "localdata/export/copy/json_value.hpp"
#include "localdata/mcp/compact_json.hpp"
#include "localdata/mcp/tools/compact_row.hpp"
#include "localdata/mcp/tools/row_index.hpp"
#include "localdata/mcp/tools/row_scan.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace quendry::localdata::mcp {

namespace {

using export_::copy::CopyAccessKind;

constexpr std::size_t PAGE_BLOCK = 16 * 1024;

std::optional<std::int64_t> age_seconds(std::string_view synced_at, UtcTime now)
{
    auto then = core::parse_rfc3339(synced_at);
    if (!then) return std::nullopt;
    return core::elapsed_seconds(std::chrono::time_point_cast<std::chrono::nanoseconds>(now), *then);
}

std::vector<std::string> sorted_names(const std::vector<export_::copy::Dataset>& datasets)
{
    std::vector<std::string> names;
    for (auto& d : datasets)
        names.push_back(d.name);
    std::ranges::sort(names);
    return names;
}

// Where the n-th byte falls inside a character, the texts are compared whole.
std::size_t cut_at(std::string_view text, std::size_t n)
{
    if (n >= text.size()) return text.size();
    auto byte = static_cast<unsigned char>(text[n]);
    return (byte & 0xC0) == 0x80 ? text.size() : n;
}

// The rows of one array: those "since" lets through counted, the page kept.
class PageSink final : public RowSink {
public:
    // `first` is the index of the first row the sink is handed.
    explicit PageSink(const ReadDatasetArgs& args, std::int64_t first = 0)
        : matched(first)
        , args_(args)
    {
    }

    void row(const ScannedRow& row) override
    {
        if (args_.since) {
            if (!row.has_timestamp || !at_or_after(decode_text(row.timestamp, scratch_), *args_.since)) return;
        }
        auto index = matched++;
        if (index >= args_.offset && index - args_.offset < args_.limit) {
            if (returned++ > 0) rows += ',';
            writer_.append(rows, row.bytes);
        }
    }

    std::int64_t matched = 0;
    std::int64_t returned = 0;
    std::string rows = "["; // the page's rows in compact form, still open

private:
    const ReadDatasetArgs& args_;
    CompactWriter writer_;
    std::string scratch_;
};

struct Page {
    std::string key;
    std::uint64_t total = 0;
    std::int64_t matched = 0;
    std::int64_t returned = 0;
    std::string rows; // "[" and the rows so far
};

// A page without "since" through the file's row index: from the noted row
// at or before the page, only as far as the page goes. None when the index
// cannot be trusted or the rows are not where it says; the file is then
// read from its start.
std::optional<Page> indexed_page(int fd, int index_fd, const ReadDatasetArgs& args)
{
    auto indexed = RowIndex::open(fd, index_fd, static_cast<std::uint64_t>(args.offset));
    if (!indexed) return std::nullopt;
    auto total = indexed->total();
    auto start = std::min(static_cast<std::uint64_t>(args.offset), total);
    auto end = total - start < static_cast<std::uint64_t>(args.limit) ? total : start + args.limit;
    Page page {indexed->key(), total, static_cast<std::int64_t>(total), 0, "["};
    if (start == end) return page;
    auto from = indexed->from();
    PageSink sink(args, static_cast<std::int64_t>(from.row));
    // Room for the page at the rows' mean size from the mark on (compact
    // rows are seldom larger than they stand in the file) and for the
    // answer's other members, so the text is not built through a chain of
    // ever larger copies. Only a hint.
    auto left = indexed->end() - from.offset;
    auto rows_bytes = std::min(left, left / (total - from.row) * (end - start) + left / 64);
    sink.rows.reserve(static_cast<std::size_t>(rows_bytes) + 4096);
    FdSource source(fd);
    // A page is a small part of a large file: blocks much larger than the
    // page would only be cleared and filled for nothing, and every fresh
    // page of memory is a fault.
    if (!scan_rows_at(source, from.offset, end - from.row, sink, PAGE_BLOCK)) return std::nullopt;
    page.returned = sink.returned;
    page.rows = std::move(sink.rows);
    return page;
}

} // namespace

std::string compact(const Json& value)
{
    // Objects are maps ordered by unsigned bytes: members come out sorted.
    // A row or profile may nest as deep as its file allows, and the
    // library's writer follows nesting on the call stack; ours does not.
    // Only text that is not UTF-8, which no parsed value holds, is left to
    // the library to write with replacement characters.
    std::string out;
    if (append_compact(out, value)) return out;
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string compact_with(const Json& object, std::string_view key, std::string value)
{
    // The members around `value` are written apart and put on either side
    // of it in its own buffer: a page of rows is not copied whole again.
    std::string before = "{", after;
    for (auto& [name, member_value] : object.items()) {
        auto text = compact(Json(name)) + ':' + compact(member_value);
        if (name < key) {
            before += text + ',';
        } else {
            after += ',' + text;
        }
    }
    before += compact(Json(std::string(key))) + ':';
    value.insert(0, before);
    value += after;
    value += '}';
    return value;
}

CopyAccessError dataset_file_error(const ScanError& error, std::string_view file)
{
    if (error.kind == ScanErrorKind::ReadFailed) return export_::copy::read_failure(error.err);
    return export_::copy::unreadable_json(file);
}

std::string copy_error_text(const CopyAccessError& error)
{
    switch (error.kind) {
    case CopyAccessKind::NotSynced:
        return "Not synced yet \u2014 open Quendry Settings, Local data and agents, and turn on \"Keep a local copy of "
               "my "
               "data\".";
    case CopyAccessKind::NotEnabled:
        return "Not enabled \u2014 open Quendry Settings, Local data and agents, and turn on \"MCP server\".";
    case CopyAccessKind::FormatVersion:
        return "This local copy is format version " + std::to_string(error.found) + "; this helper reads version "
            + std::to_string(1) + ". Update Quendry.";
    case CopyAccessKind::UnsafePermissions:
        return "This local copy's file permissions are no longer safe to trust. Delete the copy and turn it back on to "
               "re-create it.";
    case CopyAccessKind::FolderUnavailable:
        return "The folder for this local copy isn't available right now. Reconnect its disk, or choose another folder "
               "in Quendry Settings, Local data and agents.";
    case CopyAccessKind::Failed:
        break;
    }
    return "The local copy could not be read: " + error.message;
}

std::optional<std::string> staleness_note(const OpenedCopy& copy, UtcTime now)
{
    auto seconds = age_seconds(copy.manifest.syncedAt, now);
    if (!seconds || *seconds <= STALE_AFTER_SECONDS) return std::nullopt;
    auto days = (*seconds + 43200) / 86400;
    return "Note: this local copy was last synced " + copy.manifest.syncedAt + " (about " + std::to_string(days)
        + " day" + (days == 1 ? "" : "s") + " ago) and may be out of date. Open Quendry and refresh the local copy.";
}

ToolOutput prepend_note(ToolOutput output, std::optional<std::string> note)
{
    if (note) output.content.insert(output.content.begin(), std::move(*note));
    return output;
}

std::optional<DatasetRows> dataset_rows(const Json& file)
{
    if (!file.is_object()) return std::nullopt;
    const std::string* best_key = nullptr;
    const Json* best = nullptr;
    bool best_preferred = false;
    // Members come in ascending key order, so the first of equally long
    // arrays is kept by comparing strictly.
    for (auto& [key, value] : file.items()) {
        if (!value.is_array()) continue;
        bool preferred = value.empty() || value.front().is_object();
        bool better
            = !best || (preferred && !best_preferred) || (preferred == best_preferred && value.size() > best->size());
        if (better) {
            best_key = &key;
            best = &value;
            best_preferred = preferred;
        }
    }
    if (!best) return std::nullopt;
    return DatasetRows {*best_key, best};
}

std::optional<std::string_view> row_timestamp(const Json& row)
{
    if (!row.is_object()) return std::nullopt;
    for (auto key : DATASET_TIME_KEYS) {
        auto it = row.find(key);
        if (it != row.end() && it->is_string()) {
            auto& text = it->get_ref<const std::string&>();
            if (!text.empty()) return std::string_view(text);
        }
    }
    return std::nullopt;
}

Json drop_null_fields(Json value)
{
    if (!value.is_object()) return value;
    for (auto it = value.begin(); it != value.end();) {
        if (it->is_null()) {
            it = value.erase(it);
        } else {
            ++it;
        }
    }
    return value;
}

Json dataset_entries(const std::vector<export_::copy::Dataset>& datasets, UtcTime now)
{
    Json entries = Json::array();
    for (auto& d : datasets) {
        auto age = age_seconds(d.syncedAt, now);
        Json entry = {
            {"name", d.name},
            {"file", d.file},
            {"rows", d.rows ? Json(*d.rows) : Json(nullptr)},
            {"bytes", d.bytes},
            {"syncedAt", d.syncedAt},
            {"ageHours", age ? Json(*age / 3600) : Json(nullptr)},
            {"stale", age && *age > STALE_AFTER_SECONDS},
        };
        entries.push_back(drop_null_fields(std::move(entry)));
    }
    return entries;
}

bool at_or_after(std::string_view timestamp, std::string_view since)
{
    auto n = std::min(timestamp.size(), since.size());
    return timestamp.substr(0, cut_at(timestamp, n)) >= since.substr(0, cut_at(since, n));
}

ToolResult tool_list_datasets(const OpenedCopy& copy, UtcTime now)
{
    auto datasets = copy.manifest.datasets;
    std::ranges::stable_sort(datasets, {}, &export_::copy::Dataset::name);
    Json result = {
        {"namespace", copy.manifest.namespace_},
        {"appVersion", copy.manifest.appVersion},
        {"syncedAt", copy.manifest.syncedAt},
        {"hasProfile", copy.manifest.profile.has_value()},
        {"datasets", dataset_entries(datasets, now)},
    };
    return tool_text(compact(result));
}

ToolResult tool_read_dataset(const McpContext& context, const ReadDatasetArgs& args, const OpenedCopy& copy)
{
    auto& datasets = copy.manifest.datasets;
    auto found = std::ranges::find(datasets, args.name, &export_::copy::Dataset::name);
    if (found == datasets.end()) {
        std::string list;
        for (auto& name : sorted_names(datasets))
            list += (list.empty() ? "" : ", ") + name;
        if (list.empty()) list = "(none)";
        return tool_error("No dataset named '" + args.name + "' in this local copy. Available: " + list + ".");
    }
    auto opened
        = export_::copy::open_dataset_with(context.dirs, copy.generation, found->file, row_index_name(found->file));
    if (!opened) return std::unexpected(opened.error());
    int fd = opened->file.fd();
    std::optional<Page> read;
    if (!args.since && opened->beside) {
        read = indexed_page(fd, opened->beside->fd(), args);
        if (!read && ::lseek(fd, 0, SEEK_SET) != 0) return std::unexpected(export_::copy::read_failure(errno));
    }
    if (!read) {
        FdSource source(fd);
        auto scanned = scan_rows(source, [&] { return std::make_unique<PageSink>(args); });
        if (!scanned) return std::unexpected(dataset_file_error(scanned.error(), found->file));
        if (!*scanned) return tool_error("'" + found->name + "' holds no array of rows.");
        auto& chosen = **scanned;
        auto& sink = static_cast<PageSink&>(*chosen.sink);
        read = Page {std::move(chosen.key), chosen.total, sink.matched, sink.returned, std::move(sink.rows)};
    }

    auto matched = read->matched;
    auto returned = read->returned;

    Json result = {
        {"name", found->name},
        {"file", found->file},
        {"key", read->key},
        {"syncedAt", found->syncedAt},
        {"total", read->total},
        {"matched", matched},
        {"offset", args.offset},
        {"limit", args.limit},
        {"returned", returned},
    };
    if (returned > 0 && args.offset + returned < matched) result["nextOffset"] = args.offset + returned;
    return tool_text(compact_with(drop_null_fields(std::move(result)), "rows", std::move(read->rows += ']')));
}

ToolResult tool_get_profile(const McpContext& context, const OpenedCopy& copy)
{
    if (!copy.manifest.profile) {
        return tool_error("This local copy holds no profile. Open Quendry and refresh the local copy to fetch one.");
    }
    auto file = export_::copy::read_copy_json(context.dirs, copy.generation, "profile.json");
    if (!file) return std::unexpected(file.error());
    return tool_text(compact(*file));
}

} // namespace quendry::localdata::mcp
