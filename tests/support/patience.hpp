// How long a test waits for a condition. Every wait has a generous base;
// QUENDRY_TIMEOUT_MULTIPLIER (set by tools/check together with meson's
// --timeout-multiplier) stretches the waits inside a test program as much as
// the runner stretches the program's own time-out, so a slow machine never
// fails a wait that its time-out would still allow.
#pragma once

#include <chrono>

namespace quendry::test {

std::chrono::milliseconds patience(std::chrono::milliseconds base);

} // namespace quendry::test
