#include "storage/namespace_key.hpp"

#include <glib.h>

#include <array>
#include <memory>

namespace quendry::storage {

Namespace namespace_key(std::string_view installation_id, std::int64_t account)
{
    auto text = std::string(installation_id) + ":" + std::to_string(account);
    std::unique_ptr<GChecksum, decltype(&g_checksum_free)> checksum(
        g_checksum_new(G_CHECKSUM_SHA256), &g_checksum_free);
    g_checksum_update(checksum.get(), reinterpret_cast<const guchar*>(text.data()), static_cast<gssize>(text.size()));
    std::array<guint8, 32> digest {};
    gsize length = digest.size();
    g_checksum_get_digest(checksum.get(), digest.data(), &length);
    static constexpr char HEX[] = "0123456789abcdef";
    Namespace key;
    key.reserve(24);
    for (std::size_t i = 0; i < 12; ++i) {
        key.push_back(HEX[digest[i] >> 4]);
        key.push_back(HEX[digest[i] & 0xf]);
    }
    return key;
}

} // namespace quendry::storage
