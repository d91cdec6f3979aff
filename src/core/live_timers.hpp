// How many timers of gobj::add_timeout() are alive in the whole process: a
// window that waits for nothing keeps only the timers with a schedule of
// their own, and tests hold it to that.
#pragma once

#include <cstddef>

namespace quendry::core::gobj {

std::size_t live_timeouts();

} // namespace quendry::core::gobj
