// Whether a name on a message bus has an owner right now.
#pragma once

#include <gio/gio.h>

namespace quendry::test {

// False also when the bus cannot be asked.
bool name_has_owner(GDBusConnection* bus, const char* name);

} // namespace quendry::test
