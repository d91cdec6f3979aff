#pragma once

#include <string_view>

namespace quendry::api {

// The public root certificates built into the program (PEM). Server
// certificates are checked against these only, never the system store.
std::string_view builtin_roots();

} // namespace quendry::api
