#pragma once

#include <string>
#include <string_view>

namespace quendry::core {

// Names the calling thread, both for the kernel (truncated to 15 bytes) and
// for the crash record, which keeps the full name.
void set_thread_name(std::string_view name);

// "main" on the process's main thread, the name given through
// set_thread_name elsewhere, or "unnamed".
std::string current_thread_name();

} // namespace quendry::core
