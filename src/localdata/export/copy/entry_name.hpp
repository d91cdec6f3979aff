#pragma once

#include <string>
#include <string_view>

namespace quendry::localdata::export_::copy {

// An archive entry's stored name as text: kept when it is valid UTF-8,
// otherwise read as IBM code page 437, the zip format's default.
std::string entry_name_text(std::string_view raw);

} // namespace quendry::localdata::export_::copy
