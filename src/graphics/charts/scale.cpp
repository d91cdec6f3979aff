/*
 * Maps by linear interpolation without clamping: domain 0..10 onto range 200..0 sends 5 to 100 and
 * 12 to -40.
 */
#include "graphics/charts/scale.hpp"

#include <cmath>

namespace quendry::graphics::charts {

double LinearScale::map(double v) const
{
    double span = domain_end - domain_start;
    if (std::abs(span) < DEGENERATE_SPAN) return (range_start + range_end) / 2.0;
    return (v - domain_start) / span * (range_end - range_start) + range_start;
}

} // namespace quendry::graphics::charts
