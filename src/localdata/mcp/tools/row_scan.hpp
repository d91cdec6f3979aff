// A quick pass over a messages file that finds the rows and, in each row,
// the content and timestamp members, without building the whole document.
// Search reads every row of every messages file on each call; building
// the full JSON value for each is what made it slow. The pass validates
// the whole document; anything it does not handle plainly (escaped keys,
// exponents, surrogate escapes, unusual shapes) is left to the full parser,
// so both roads give the same answer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendry::localdata::mcp {

// A string value as it stands between its quotes.
struct RawText {
    std::string_view raw;
    bool escaped = false;
};

struct ScannedRow {
    std::string_view bytes; // the whole row, a JSON value
    bool is_object = false;
    bool has_content = false; // "content" is a string
    bool has_timestamp = false; // as row_timestamp: the first time key holding a non-empty string
    RawText content;
    RawText timestamp;
};

struct ScannedRows {
    bool found = false; // false: the document holds no array of rows
    std::string key; // the member holding the rows
    std::vector<ScannedRow> rows;
};

// The text a string value stands for, escapes resolved.
std::string decoded_text(const RawText& text);

// None when the full parser has to decide (including every invalid document).
std::optional<ScannedRows> scan_rows(std::string_view document);

} // namespace quendry::localdata::mcp
