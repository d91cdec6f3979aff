#include "api/ca_bundle.hpp"

#include "core/resources.hpp"

#include <gio/gio.h>

namespace quendry::api {

std::string_view builtin_roots()
{
    // The resource data is static, so the view stays valid for the process.
    static const std::string_view roots = [] {
        core::register_resources();
        GBytes* bytes = g_resources_lookup_data(
            "/health/quendry/Quendry/certs/ca-certificates.crt", G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
        if (!bytes) return std::string_view();
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        // Kept for the process: the blob is handed to every transfer.
        return std::string_view(data, size);
    }();
    return roots;
}

} // namespace quendry::api
