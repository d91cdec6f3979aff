/*
 * Turns a clock reading and a day count into midnight-UTC bounds. Example: range 30 at any time on
 * day D gives D−29 to D+1, exclusive. Range 0 gives the same single day as range 1.
 */
#include "page/metric/span.hpp"

#include <format>

namespace quendry::page::metric {

namespace {

std::string midnight_utc(std::chrono::sys_days day)
{
    return std::format("{:%Y-%m-%d}T00:00:00+00:00", std::chrono::year_month_day(day));
}

} // namespace

SeriesSpan series_span(std::chrono::system_clock::time_point now, std::uint64_t range)
{
    auto today = std::chrono::floor<std::chrono::days>(now);
    auto back = std::chrono::days(static_cast<std::int64_t>(range == 0 ? 0 : range - 1));
    return {midnight_utc(today - back), midnight_utc(today + std::chrono::days(1))};
}

} // namespace quendry::page::metric
