// The one JSON writer of the program. Two layouts: compact (request bodies,
// the local copy, crash.json) and indented by two spaces (state files).
// Strings are escaped minimally: the quotation mark, the backslash and the
// control characters; everything else, the slash and non-ASCII included,
// goes out as UTF-8. Invalid UTF-8 is written as U+FFFD so that writing can
// never fail.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quendry::core::json {

enum class Layout {
    Compact,
    Indented,
};

// Appends `text` as a JSON string, quotes included.
void append_string(std::string& out, std::string_view text);

class Writer {
public:
    explicit Writer(Layout layout)
        : layout_(layout)
    {
    }

    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    // Inside an object: the key of the next value.
    void key(std::string_view name);

    void null();
    void boolean(bool value);
    void integer(std::int64_t value);
    void unsigned_integer(std::uint64_t value);
    // Non-finite values have no JSON form and are written as null.
    void number(double value);
    void string(std::string_view text);
    // A generic value; object keys come out in ascending byte order.
    void value(const nlohmann::json& value);

    std::string take() { return std::move(out_); }
    const std::string& text() const { return out_; }

private:
    struct Level {
        bool object = false;
        bool empty = true;
    };

    void before_item();
    void newline(std::size_t depth);
    void close(char bracket);

    std::string out_;
    std::vector<Level> levels_;
    Layout layout_;
    bool after_key_ = false;
};

} // namespace quendry::core::json
