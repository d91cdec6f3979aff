#include "localdata/mcp/tools/search.hpp"

#include "core/gobj.hpp"

#include <algorithm>
#include <glib.h>

namespace quendry::localdata::mcp {

namespace {

bool is_ascii(std::string_view text)
{
    return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Most messages are plain ASCII; those are lowered in place without a
// round trip through the Unicode tables.
bool contains_lowered(std::string_view content, std::string_view lowered_query, std::string& scratch)
{
    if (is_ascii(content)) {
        scratch.assign(content);
        for (auto& c : scratch) c = static_cast<char>(g_ascii_tolower(c));
        return scratch.find(lowered_query) != std::string::npos;
    }
    return lower_case(content).find(lowered_query) != std::string::npos;
}

} // namespace

std::string lower_case(std::string_view text)
{
    // GLib's result ends at its first NUL, so text holding NULs is lowered a
    // piece at a time.
    std::string out;
    while (true) {
        auto nul = text.find('\0');
        auto piece = text.substr(0, nul);
        core::gobj::GStr lowered(g_utf8_strdown(piece.data(), static_cast<gssize>(piece.size())));
        out += lowered.get();
        if (nul == std::string_view::npos) return out;
        out += '\0';
        text.remove_prefix(nul + 1);
    }
}

std::vector<const Json*> filter_messages(const std::vector<const Json*>& rows, std::string_view lowered_query)
{
    std::vector<const Json*> kept;
    std::string scratch;
    for (auto* row : rows) {
        if (!row->is_object()) continue;
        auto it = row->find("content");
        if (it == row->end() || !it->is_string()) continue;
        if (contains_lowered(it->get_ref<const std::string&>(), lowered_query, scratch)) kept.push_back(row);
    }
    return kept;
}

bool is_messages_dataset(std::string_view name)
{
    return name == "messages" || name.starts_with("messages.");
}

ToolResult tool_search_messages(const McpContext& context, const SearchArgs& args, const OpenedCopy& copy)
{
    std::vector<const export_::copy::Dataset*> sets;
    for (auto& d : copy.manifest.datasets) {
        if (is_messages_dataset(d.name)) sets.push_back(&d);
    }
    if (sets.empty()) {
        return tool_error(
            "This local copy holds no messages dataset. Open Quendry and refresh the local copy, then try again.");
    }
    std::vector<Json> files;
    files.reserve(sets.size());
    std::vector<const Json*> rows;
    for (auto* d : sets) {
        auto file = export_::copy::read_dataset_json(context.dirs, copy.generation, d->file);
        if (!file) return std::unexpected(file.error());
        files.push_back(std::move(*file));
        auto picked = dataset_rows(files.back());
        if (!picked) continue;
        for (auto& row : *picked->rows) rows.push_back(&row);
    }

    auto kept = filter_messages(rows, lower_case(args.query));
    auto matched = kept.size();
    std::ranges::stable_sort(kept, [](const Json* a, const Json* b) {
        return row_timestamp(*a).value_or("") > row_timestamp(*b).value_or("");
    });
    if (kept.size() > static_cast<std::size_t>(args.limit)) kept.resize(static_cast<std::size_t>(args.limit));

    Json messages = Json::array();
    for (auto* row : kept) messages.push_back(*row);
    Json result = {
        {"query", args.query},
        {"matched", matched},
        {"returned", kept.size()},
        {"messages", std::move(messages)},
    };
    return tool_text(compact(result));
}

} // namespace quendry::localdata::mcp
