#include "localdata/mcp/tools/search.hpp"

#include "core/gobj.hpp"
#include "localdata/export/copy/json_value.hpp"
#include "localdata/mcp/tools/row_scan.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <glib.h>

namespace quendry::localdata::mcp {

namespace {

using export_::copy::parse_lenient_json;

bool is_ascii(std::string_view text)
{
    return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char ascii_lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// The content lowered as far as an ASCII query can tell: the only characters
// outside ASCII whose lower case holds ASCII letters are U+0130 ("i" and a
// combining dot) and U+212A (the Kelvin sign, "k"); every other byte above
// 0x7F stays as it is and can never be part of an ASCII match.
void lower_for_ascii_query(std::string_view content, std::string& out)
{
    out.resize(content.size() + content.size() / 2 + 1);
    std::size_t n = 0;
    for (std::size_t i = 0; i < content.size(); ++i) {
        char c = content[i];
        if (c == '\xC4' && i + 1 < content.size() && content[i + 1] == '\xB0') {
            out[n++] = 'i';
            out[n++] = '\xCC';
            out[n++] = '\x87';
            ++i;
        } else if (c == '\xE2' && i + 2 < content.size() && content[i + 1] == '\x84' && content[i + 2] == '\xAA') {
            out[n++] = 'k';
            i += 2;
        } else {
            out[n++] = ascii_lower(c);
        }
    }
    out.resize(n);
}

// An ASCII query found in text as if the text were lowered first
// (Horspool's skip table, with both cases of each letter).
class AsciiFinder {
public:
    explicit AsciiFinder(std::string_view lowered_query)
        : query_(lowered_query)
    {
        skip_.fill(query_.size());
        for (std::size_t k = 0; k + 1 < query_.size(); ++k) {
            auto c = static_cast<unsigned char>(query_[k]);
            skip_[c] = query_.size() - 1 - k;
            if (c >= 'a' && c <= 'z') skip_[c - ('a' - 'A')] = query_.size() - 1 - k;
        }
    }

    bool in(std::string_view text) const
    {
        auto m = query_.size();
        if (m == 0) return true;
        for (std::size_t i = 0; i + m <= text.size();) {
            std::size_t j = m - 1;
            while (ascii_lower(text[i + j]) == query_[j]) {
                if (j == 0) return true;
                --j;
            }
            i += skip_[static_cast<unsigned char>(text[i + m - 1])];
        }
        return false;
    }

private:
    std::string_view query_;
    std::array<std::size_t, 256> skip_ {};
};

// The lower-cased query, found in each lower-cased content.
class Matcher {
public:
    explicit Matcher(std::string lowered_query)
        : query_(std::move(lowered_query))
        , ascii_(is_ascii(query_))
        , finder_(query_)
    {
    }
    Matcher(const Matcher&) = delete;
    Matcher& operator=(const Matcher&) = delete;

    bool matches(std::string_view content)
    {
        if (ascii_) {
            // Only U+0130 and U+212A (lead bytes C4 and E2) lower into ASCII
            // letters from outside ASCII; without them the content can be
            // searched as it stands.
            if (!std::memchr(content.data(), 0xC4, content.size())
                && !std::memchr(content.data(), 0xE2, content.size())) {
                return finder_.in(content);
            }
            lower_for_ascii_query(content, scratch_);
            return finder_.in(scratch_);
        }
        // A query with characters beyond ASCII cannot occur in ASCII content.
        if (is_ascii(content)) return false;
        return lower_case(content).find(query_) != std::string::npos;
    }

private:
    std::string query_;
    bool ascii_;
    AsciiFinder finder_;
    std::string scratch_;
};

// One row as the search sees it, from either road.
struct Message {
    std::string_view content;
    std::string_view timestamp; // empty when there is none, which sorts the same
    bool has_content = false;
    const Json* dom = nullptr; // the parsed row, on the full parser's road
    std::string_view bytes; // the row's JSON text, on the quick road
};

std::string_view text_of(const RawText& text, std::deque<std::string>& decoded)
{
    if (!text.escaped) return text.raw;
    decoded.push_back(decoded_text(text));
    return decoded.back();
}

Message message_of(const ScannedRow& row, std::deque<std::string>& decoded)
{
    Message m;
    m.bytes = row.bytes;
    if (row.has_content) {
        m.content = text_of(row.content, decoded);
        m.has_content = true;
    }
    if (row.has_timestamp) m.timestamp = text_of(row.timestamp, decoded);
    return m;
}

Message message_of(const Json& row)
{
    Message m;
    m.dom = &row;
    if (row.is_object()) {
        if (auto it = row.find("content"); it != row.end() && it->is_string()) {
            m.content = std::string_view(it->get_ref<const std::string&>());
            m.has_content = true;
        }
    }
    m.timestamp = row_timestamp(row).value_or(std::string_view {});
    return m;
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
    Matcher matcher {std::string(lowered_query)};
    for (auto* row : rows) {
        if (!row->is_object()) continue;
        auto it = row->find("content");
        if (it == row->end() || !it->is_string()) continue;
        if (matcher.matches(it->get_ref<const std::string&>())) kept.push_back(row);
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

    // Every message in dataset then file order; the files' bytes (or, where
    // the quick pass gave way, their parsed values) stay alive until the end.
    std::deque<std::string> files;
    std::deque<Json> parsed;
    std::deque<std::string> decoded;
    Matcher matcher {lower_case(args.query)};
    std::vector<Message> kept;
    for (auto* d : sets) {
        auto bytes = export_::copy::read_dataset_bytes(context.dirs, copy.generation, d->file);
        if (!bytes) return std::unexpected(bytes.error());
        files.push_back(std::move(*bytes));
        if (auto scanned = scan_rows(files.back())) {
            for (auto& row : scanned->rows) {
                if (!row.has_content) continue;
                auto content = text_of(row.content, decoded);
                if (matcher.matches(content)) kept.push_back(message_of(row, decoded));
            }
            continue;
        }
        auto value = parse_lenient_json(files.back());
        if (!value) return std::unexpected(export_::copy::unreadable_json(d->file));
        parsed.push_back(std::move(*value));
        auto picked = dataset_rows(parsed.back());
        if (!picked) continue;
        for (auto& row : *picked->rows) {
            auto m = message_of(row);
            if (m.has_content && matcher.matches(m.content)) kept.push_back(m);
        }
    }

    auto matched = kept.size();
    // Newest first; a message without a timestamp sorts as the empty text.
    std::ranges::stable_sort(kept, [](const Message& a, const Message& b) { return a.timestamp > b.timestamp; });
    if (kept.size() > static_cast<std::size_t>(args.limit)) kept.resize(static_cast<std::size_t>(args.limit));

    Json out = Json::array();
    for (auto& m : kept)
        out.push_back(m.dom ? *m.dom : Json::parse(m.bytes));
    Json result = {
        {"query", args.query},
        {"matched", matched},
        {"returned", kept.size()},
        {"messages", std::move(out)},
    };
    return tool_text(compact(result));
}

} // namespace quendry::localdata::mcp
