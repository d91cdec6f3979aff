// Rows handed to an agent are written in the tools' compact form (no white
// space, members sorted by key, texts escaped one way). Parsing each row
// into a document only to write it again costs more than the rest of a
// page; this writer goes from the row's bytes to the compact form directly
// and leaves to the full parser only what it does not write itself.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quendry::localdata::mcp {

class CompactWriter {
public:
    // `row` (one whole JSON value, as the row pass accepted it) in compact
    // form, after what `out` holds: byte for byte what compact() writes for
    // the parsed value.
    void append(std::string& out, std::string_view row);

    // The same, without the full parser: false (and `out` as it was) where
    // the row holds what this writer leaves to it: a fraction, an exponent,
    // a whole number too long to be sure of, deep nesting, or bytes that are
    // not JSON.
    bool append_direct(std::string& out, std::string_view row);

private:
    // A key or value is either still in the row, as written there, or in
    // its level's buffers.
    struct Member {
        const char* key_in_row = nullptr;
        std::size_t key_at = 0, key_size = 0; // in keys of its level
        const char* value_in_row = nullptr;
        std::size_t value_at = 0, value_size = 0; // in values of its level
        std::size_t order = 0;
    };
    struct Level {
        std::string keys;
        std::string values;
        std::vector<Member> members;
    };

    enum class InOrder { Written, NotInOrder, Malformed };

    bool value(std::string& out, std::size_t depth);
    bool object(std::string& out, std::size_t depth);
    InOrder object_in_order(std::string& out, std::size_t depth);
    bool object_sorted(std::string& out, std::size_t depth);
    bool array(std::string& out, std::size_t depth);
    bool scan_string(std::string_view& raw, bool& escaped);
    bool string(std::string& out);
    bool number(std::string& out);
    bool word(std::string& out, std::string_view w);
    void skip_ws();

    const char* p_ = nullptr;
    const char* end_ = nullptr;
    std::vector<Level> levels_; // reused from row to row
    std::string decoded_;
};

} // namespace quendry::localdata::mcp
