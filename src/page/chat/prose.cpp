/*
 * Shapes an answer's plain text into blocks of headings, bulleted or numbered lists and
 * paragraphs, each with bold ranges. parse_prose walks the text line by line and feeds a Shaper,
 * which buffers paragraph lines and list items. The Shaper turns them into blocks when the kind of
 * line changes or a blank line appears. After MAX_PROSE_ENTRIES entries, the rest of the text
 * becomes one unparsed paragraph. list_item_text later adds the visible number or bullet and
 * shifts the bold ranges to match.
 */
#include "page/chat/prose.hpp"

#include <optional>
#include <string>

namespace quendry::page::chat {

namespace {

constexpr std::string_view BULLET = "\u2022";

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// The heading's text after one to six "#" and a space, or none.
std::optional<std::string_view> heading_rest(std::string_view line)
{
    std::size_t hashes = 0;
    while (hashes < line.size() && line[hashes] == '#')
        ++hashes;
    // "## Notes" gives "Notes". "#Notes", seven hashes and a bare "#" all give none, the last
    // because no character follows the hashes.
    if (hashes == 0 || hashes > 6 || hashes >= line.size() || line[hashes] != ' ') return std::nullopt;
    return line.substr(hashes + 1);
}

struct Item {
    std::string_view rest;
    bool ordered;
};

std::optional<Item> item_rest(std::string_view line)
{
    for (std::string_view marker : {std::string_view("*"), std::string_view("-"), BULLET}) {
        // The marker needs a space after it and at least one more character in the line, so "-" or
        // "* " alone is not an item.
        if (line.size() > marker.size() && line.starts_with(marker) && line[marker.size()] == ' ')
            return Item {line.substr(marker.size() + 1), false};
    }
    std::size_t digits = 0;
    // Counting stops at four digits, just enough to see that the number is too long.
    while (digits < line.size() && digits < 4 && is_digit(line[digits]))
        ++digits;
    // "12. milk" has 2 digits, '.' at index 2 and a space at index 3, so its rest starts at index
    // 4. "1234. x" and "1." are rejected.
    if (digits == 0 || digits > 3 || digits + 1 >= line.size()) return std::nullopt;
    if ((line[digits] != '.' && line[digits] != ')') || line[digits + 1] != ' ') return std::nullopt;
    return Item {line.substr(digits + 2), true};
}

class Shaper {
public:
    std::vector<ProseBlock> blocks;
    // Counts paragraphs, headings and single list items, not whole lists; parse_prose compares it
    // with MAX_PROSE_ENTRIES.
    std::size_t entries = 0;

    void flush_paragraph()
    {
        if (paragraph_.empty()) return;
        std::string joined;
        for (std::size_t i = 0; i < paragraph_.size(); ++i) {
            if (i > 0) joined += '\n';
            joined += paragraph_[i];
        }
        blocks.push_back({ProseBlock::Kind::Paragraph, {bold_spans(joined)}});
        ++entries;
        paragraph_.clear();
    }

    void flush_list()
    {
        if (items_.empty()) return;
        // The items are moved into the block, and clear afterwards leaves the moved-from vector
        // empty and ready for the next list.
        blocks.push_back({ProseBlock::Kind::List, std::move(items_), ordered_});
        items_.clear();
    }

    void flush()
    {
        flush_paragraph();
        flush_list();
    }

    void add_heading(std::string_view rest)
    {
        flush();
        blocks.push_back({ProseBlock::Kind::Heading, {bold_spans(rest)}});
        ++entries;
    }

    void add_item(std::string_view rest, bool ordered)
    {
        flush_paragraph();
        // A switch between bulleted and numbered items closes the current list, so each list holds
        // one kind.
        if (!items_.empty() && ordered_ != ordered) flush_list();
        items_.push_back(bold_spans(rest));
        ordered_ = ordered;
        ++entries;
    }

    void add_paragraph_line(std::string_view line)
    {
        flush_list();
        // The untrimmed line is kept, so indentation inside a paragraph survives. The view points
        // into the parsed text, which must outlive the Shaper.
        paragraph_.emplace_back(line);
    }

private:
    // Views into parse_prose's input, joined with newlines into one paragraph on flush.
    std::vector<std::string_view> paragraph_;
    std::vector<InlineText> items_;
    bool ordered_ = false;
};

} // namespace

std::string_view trim_blanks(std::string_view text)
{
    auto first = text.find_first_not_of(" \t");
    // Only spaces and tabs count as blanks; an all-blank line becomes empty.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

InlineText bold_spans(std::string_view text)
{
    InlineText out;
    std::size_t index = 0;
    for (std::size_t start = 0;; ++index) {
        auto marker = text.find("**", start);
        bool last = marker == std::string_view::npos;
        auto piece = text.substr(start, last ? std::string_view::npos : marker - start);
        // Even-numbered pieces lie outside markers. In "a **b** c" the pieces are "a ", "b" and "
        // c", giving the text "a b c" with bold range (2, 3).
        if (index % 2 == 0) {
            out.text += piece;
        } else if (last) {
            // An opening marker never closed stays visible.
            out.text += "**";
            out.text += piece;
        } else if (!piece.empty()) {
            out.bold.emplace_back(out.text.size(), out.text.size() + piece.size());
            out.text += piece;
        }
        if (last) break;
        start = marker + 2;
    }
    return out;
}

std::vector<ProseBlock> parse_prose(std::string_view text)
{
    Shaper shaper;
    std::size_t start = 0;
    for (;;) {
        auto end = text.find('\n', start);
        auto line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // The cap is checked before each line, so the rest of the text from this line on is kept
        // verbatim as one last plain paragraph.
        if (shaper.entries >= MAX_PROSE_ENTRIES) {
            shaper.flush();
            shaper.blocks.push_back({ProseBlock::Kind::Paragraph, {InlineText {std::string(text.substr(start))}}});
            return std::move(shaper.blocks);
        }
        auto trimmed = trim_blanks(line);
        if (trimmed.empty()) {
            shaper.flush();
        } else if (auto heading = heading_rest(trimmed); heading && !trim_blanks(*heading).empty()) {
            shaper.add_heading(trim_blanks(*heading));
        } else if (auto item = item_rest(trimmed); item && !trim_blanks(item->rest).empty()) {
            shaper.add_item(trim_blanks(item->rest), item->ordered);
        } else {
            shaper.add_paragraph_line(line);
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    shaper.flush();
    return std::move(shaper.blocks);
}

InlineText list_item_text(const InlineText& item, bool ordered, std::size_t position)
{
    // Positions are counted by the caller. The bullet is three bytes in UTF-8, so its prefix is
    // four bytes long.
    std::string prefix = ordered ? std::to_string(position) + ". " : std::string(BULLET) + " ";
    InlineText out {prefix + item.text, {}};
    for (auto [from, to] : item.bold)
        out.bold.emplace_back(from + prefix.size(), to + prefix.size());
    return out;
}

} // namespace quendry::page::chat
