// Compact JSON exactly as nlohmann's writer gives it (no white space,
// members in the order the document keeps them, which is ascending bytes;
// the two characters that must be escaped, short forms for five control
// characters, \u00xx in lower case for the others, everything else as it
// stands), written into one buffer. A page of rows is one long text inside
// a reply: the library's writer decodes it a byte at a time and grows its
// output by doubling, while this copies runs of plain bytes into room
// reserved once.
#pragma once

#include "localdata/mcp/wire.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace quendry::localdata::mcp {

// `text` escaped, without quotes, after `out`. False, with part of it
// written, when the text is not well-formed UTF-8.
bool append_escaped_text(std::string& out, std::string_view text);

// The whole value after `out`; false when one of its texts or keys is not
// well-formed UTF-8 (the library's strict writer refuses those too).
bool append_compact(std::string& out, const Json& value);

// Room enough for most values written compactly: their texts' bytes with a
// quarter more for escapes, and a little per member. Only a hint.
std::size_t compact_size_hint(const Json& value);

} // namespace quendry::localdata::mcp
