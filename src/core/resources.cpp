#include "core/resources.hpp"

#include <gio/gio.h>

extern "C" GResource* quendry_get_resource(void);

namespace quendry::core {

void register_resources()
{
    static const bool registered = [] {
        g_resources_register(quendry_get_resource());
        return true;
    }();
    (void)registered;
}

} // namespace quendry::core
