// Month names as every page writes dates ("March 2024", "5 March").
#pragma once

#include <chrono>
#include <string_view>

namespace quendry::page::common {

// The English name of a month that is ok().
std::string_view month_name(std::chrono::month month);

} // namespace quendry::page::common
