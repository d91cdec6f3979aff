#include "localdata/mcp/tools/search.hpp"

#include "core/gobj.hpp"
#include "localdata/export/copy/json_value.hpp"
#include "localdata/mcp/tools/indexed_search.hpp"
#include "localdata/mcp/tools/row_scan.hpp"

#include <glib.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace quendry::localdata::mcp {

namespace {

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

// A match as the answer needs it: its rank and its row.
struct Found {
    std::string timestamp; // empty when there is none, which sorts the same
    std::size_t file = 0; // the dataset's place in the manifest
    std::size_t index = 0; // the row's place in its file
    std::string bytes;
};

// Newest first; equal timestamps keep dataset order, then file order.
bool ranks_before(std::string_view a_stamp, std::size_t a_file, std::size_t a_index, const Found& b)
{
    if (a_stamp != b.timestamp) return a_stamp > b.timestamp;
    if (a_file != b.file) return a_file < b.file;
    return a_index < b.index;
}

bool ranks_before(const Found& a, const Found& b)
{
    return ranks_before(a.timestamp, a.file, a.index, b);
}

// The first `limit` matches in rank order, whatever the number offered:
// a heap whose top is the last of those kept.
class Newest {
public:
    explicit Newest(std::size_t limit)
        : limit_(limit)
    {
    }

    bool would_take(std::string_view stamp, std::size_t file, std::size_t index) const
    {
        if (heap_.size() < limit_) return true;
        return !heap_.empty() && ranks_before(stamp, file, index, heap_.front());
    }

    void offer(Found found)
    {
        if (!would_take(found.timestamp, found.file, found.index)) return;
        if (heap_.size() == limit_) {
            std::ranges::pop_heap(heap_, comparator);
            heap_.pop_back();
        }
        heap_.push_back(std::move(found));
        std::ranges::push_heap(heap_, comparator);
    }

    std::vector<Found> take_in_order()
    {
        std::ranges::sort(heap_, comparator);
        return std::move(heap_);
    }

private:
    static bool comparator(const Found& a, const Found& b) { return ranks_before(a, b); }

    std::size_t limit_;
    std::vector<Found> heap_;
};

// The rows of one array: the matches counted, the newest kept.
class MessageSink final : public RowSink, public PlacedRowSink {
public:
    MessageSink(Matcher& matcher, std::size_t file, std::size_t limit)
        : newest(limit)
        , matcher_(matcher)
        , file_(file)
    {
    }

    void row(const ScannedRow& row) override { row_at(row, index_++); }

    void row_at(const ScannedRow& row, std::uint64_t index) override
    {
        if (!row.has_content || !matcher_.matches(decode_text(row.content, content_scratch_))) return;
        ++matched;
        auto stamp = row.has_timestamp ? decode_text(row.timestamp, stamp_scratch_) : std::string_view {};
        if (!newest.would_take(stamp, file_, index)) return;
        newest.offer(Found {std::string(stamp), file_, index, std::string(row.bytes)});
    }

    std::size_t matched = 0;
    Newest newest;

private:
    Matcher& matcher_;
    std::size_t file_;
    std::size_t index_ = 0;
    std::string content_scratch_;
    std::string stamp_scratch_;
};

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

    // Each file is read a block at a time; only the matches that can still
    // be among the first `limit` are kept, so memory does not grow with the
    // copy.
    auto limit = static_cast<std::size_t>(args.limit);
    Matcher matcher {lower_case(args.query)};
    Newest newest(limit);
    std::size_t matched = 0;
    MatchProbe probe {lower_case(args.query)};
    for (std::size_t file = 0; file < sets.size(); ++file) {
        auto* d = sets[file];
        auto opened = export_::copy::open_dataset_with(context.dirs, copy.generation, d->file, row_index_name(d->file));
        if (!opened) return std::unexpected(opened.error());
        int fd = opened->file.fd();
        auto take = [&](MessageSink& sink) {
            matched += sink.matched;
            for (auto& found : sink.newest.take_in_order())
                newest.offer(std::move(found));
        };
        if (opened->beside) {
            if (auto index = RowIndex::open(fd, opened->beside->fd())) {
                MessageSink sink(matcher, file, limit);
                if (search_indexed(fd, *index, probe, sink)) {
                    take(sink);
                    continue;
                }
            }
        }
        FdSource source(fd);
        auto scanned = scan_rows(source, [&] { return std::make_unique<MessageSink>(matcher, file, limit); });
        if (!scanned) return std::unexpected(dataset_file_error(scanned.error(), d->file));
        if (!*scanned) continue;
        take(static_cast<MessageSink&>(*(*scanned)->sink));
    }

    Json out = Json::array();
    for (auto& found : newest.take_in_order())
        out.push_back(Json::parse(found.bytes));
    Json result = {
        {"query", args.query},
        {"matched", matched},
        {"returned", out.size()},
        {"messages", std::move(out)},
    };
    return tool_text(compact(result));
}

} // namespace quendry::localdata::mcp
