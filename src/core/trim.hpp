// Trimming by the Unicode White_Space property, safe on text that is not
// valid UTF-8: an undecodable byte counts as not white space, so nothing
// past it is ever removed.
#pragma once

#include <string_view>

namespace quendry::core {

bool is_unicode_white_space(unsigned int c);
std::string_view trim_unicode(std::string_view text);

} // namespace quendry::core
