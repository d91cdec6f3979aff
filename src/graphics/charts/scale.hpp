#pragma once

namespace quendry::graphics::charts {

// Below this span a domain counts as a single point.
inline constexpr double DEGENERATE_SPAN = 2.220446049250313e-16;

// A linear map from a domain onto a range; either end of the range may be the
// larger, so the vertical scale can put larger values higher.
struct LinearScale {
    double domain_start = 0.0;
    double domain_end = 0.0;
    double range_start = 0.0;
    double range_end = 0.0;

    // A degenerate domain (one index, a flat series) maps every input to the
    // middle of the range instead of dividing by zero.
    double map(double v) const;
};

} // namespace quendry::graphics::charts
