/*
 * Turns a std::chrono::month into its English name by table lookup.
 */
#include "page/common/month.hpp"

#include <array>

namespace quendry::page::common {

namespace {

constexpr std::array<std::string_view, 12> MONTHS {"January", "February", "March", "April", "May", "June", "July",
    "August", "September", "October", "November", "December"};

} // namespace

std::string_view month_name(std::chrono::month month)
{
    // January (1) is index 0; a month outside 1 to 12 makes at() throw.
    return MONTHS.at(static_cast<unsigned>(month) - 1);
}

} // namespace quendry::page::common
