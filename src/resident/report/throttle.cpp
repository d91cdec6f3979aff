#include "resident/report/throttle.hpp"

namespace quendry::resident::report {

bool should_send(ReportThrottle& throttle, Instant now, std::uint64_t key, bool signed_in)
{
    if (!signed_in) return false;
    if (throttle.key == key && throttle.last) {
        auto passed = now > *throttle.last ? std::chrono::duration_cast<std::chrono::seconds>(now - *throttle.last)
                                           : std::chrono::seconds(0);
        if (passed < OPENED_INTERVAL) return false;
    }
    throttle.key = key;
    throttle.last = now;
    return true;
}

} // namespace quendry::resident::report
