#include "resident/report/bodies.hpp"

#include "core/gobj.hpp"

#include <cstdio>

namespace quendry::resident::report {

std::string format_opened_at(GDateTime* local_time)
{
    auto seconds = core::gobj::GStr(g_date_time_format(local_time, "%Y-%m-%dT%H:%M:%S")).str();
    auto offset = core::gobj::GStr(g_date_time_format(local_time, "%:z")).str();
    int micro = g_date_time_get_microsecond(local_time);
    char fraction[16] = "";
    if (micro != 0 && micro % 1000 == 0)
        std::snprintf(fraction, sizeof fraction, ".%03d", micro / 1000);
    else if (micro != 0)
        std::snprintf(fraction, sizeof fraction, ".%06d", micro);
    return seconds + fraction + offset;
}

} // namespace quendry::resident::report
