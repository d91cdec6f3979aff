#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quendry::graphics::charts {

// The one wording of chart numbers: one decimal, none when the rounded value
// is whole, then a blank and the unit when there is one ("7 h", "7.3").
std::string format_value(std::string_view unit, double v);

// "2024-03-05" becomes "Mar 5"; a text that is not such a date comes back
// unchanged.
std::string format_day_label(std::string_view text);

// "no days", one day's label, or "<first> to <last>".
std::string day_range_text(const std::vector<std::string>& days);

} // namespace quendry::graphics::charts
