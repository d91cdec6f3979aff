// How the Money views write the server's amounts and shares, and the chart
// model of a money series. Amounts arrive as decimal text and stay text;
// only the chart reads them as numbers.
#pragma once

#include "graphics/charts/model.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendry::page::money {

// "Not stated" for an empty amount; otherwise the magnitude (the caller
// says the direction in words), grouped, after the unit ("USD 1,234.5"),
// or followed by " (unit not stated)" without one.
std::string amount_text(std::string_view amount, std::string_view unit);

// The same, but a negative amount keeps its sign ("USD −2,500.75"): for
// figures whose direction no word beside them states (a net worth, a net
// flow, a balance), a dropped sign would read a debt as money held.
std::string signed_amount_text(std::string_view amount, std::string_view unit);

// "," between every three digits of the integer part; whatever follows the
// first "." is kept as it is.
std::string group_thousands(std::string_view text);

// "0%" for exactly zero, "less than 1%" when it rounds to zero, else the
// whole percent rounded half away from zero.
std::string share_text(double share);

// A whole decimal number, or none (an empty text included).
std::optional<double> parse_amount(std::string_view text);

struct MoneyChart {
    graphics::charts::ChartModel model;
    graphics::charts::ChartTexts texts;
};

// The chart of a money series; an entry that is not a number is a gap. The
// description names the latest stated value with its sign, since a chart's
// line has no word for direction either.
MoneyChart chart_model(std::string_view title, std::string_view unit, const std::vector<std::string>& days,
    const std::vector<std::string>& values, const std::optional<std::vector<std::string>>& comparison);

} // namespace quendry::page::money
