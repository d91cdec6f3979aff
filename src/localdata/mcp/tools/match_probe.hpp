// Where, in the bytes of a messages file as they stand, a message could
// match a lower-cased query, found without parsing: a search then parses
// only the rows that hold such a place.
//
// A place is either the query itself, compared with ASCII letters in either
// case, or a sequence whose decoded or lower-cased form may differ from the
// bytes: an escape, or a character whose lower case holds ASCII letters.
// A row holding neither cannot match, because its content lowers byte for
// byte to what the comparison already saw. A query beyond ASCII can only
// match in a row that holds bytes beyond ASCII or a "\u" escape.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quendry::localdata::mcp {

class MatchProbe {
public:
    explicit MatchProbe(std::string_view lowered_query);

    // How many bytes from a place on it looks at.
    std::size_t reach() const { return reach_; }

    // The first place in [from, to), or null; the bytes in [from, to +
    // reach() - 1) are all it reads.
    const char* next(const char* from, const char* to) const;

private:
    bool place_at(const char* p) const;
    bool query_at(const char* p) const;
    bool escape_at(const char* p) const;

    std::string query_;
    bool ascii_ = true;
    bool any_escape_ = false; // the query holds a character an escape other than \u stands for
    std::size_t reach_ = 3;
};

} // namespace quendry::localdata::mcp
