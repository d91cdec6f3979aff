// The assistant's replies come as plain text with a light markdown habit:
// "#" headings, bullet and numbered lists, "**" bold. They are shaped into
// blocks of plain text with bold ranges, never into markup, so a reply can
// never inject any: every other character is shown as typed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quendry::page::chat {

// The most headings, paragraphs and list items one reply is shaped into;
// the rest is one plain paragraph, so a reply bounds the widgets it makes.
inline constexpr std::size_t MAX_PROSE_ENTRIES = 200;

struct InlineText {
    std::string text;
    // Byte offsets (start, end) into text.
    std::vector<std::pair<std::size_t, std::size_t>> bold {};

    bool operator==(const InlineText&) const = default;
};

struct ProseBlock {
    enum class Kind : std::uint8_t { Heading, Paragraph, List };
    Kind kind;
    // Heading and Paragraph: one; List: one per item.
    std::vector<InlineText> items;
    bool ordered = false; // List

    bool operator==(const ProseBlock&) const = default;
};

std::vector<ProseBlock> parse_prose(std::string_view text);
InlineText bold_spans(std::string_view text);
// Only spaces and tabs count as blank here.
std::string_view trim_blanks(std::string_view text);

// A list item's text as shown: "1. ", "2. " ... for an ordered list, "• "
// otherwise, with the bold ranges moved past the prefix.
InlineText list_item_text(const InlineText& item, bool ordered, std::size_t position);

} // namespace quendry::page::chat
