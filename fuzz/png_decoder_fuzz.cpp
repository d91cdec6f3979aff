// Feeds outside bytes to the PNG decoder in both of its modes: the models'
// (no limit, lenient) and the network's (side limit 256, strict chunk order).
#include "graphics/artwork/png.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

using namespace quendry::graphics::artwork;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::span<const uint8_t> bytes(data, size);
    auto lenient = decode_png(bytes, PNG_NO_LIMIT, false);
    auto limited = decode_png(bytes, 256, true);
    if (lenient && lenient->pixels.size() != size_t(lenient->width) * lenient->height * 4) {
        __builtin_trap();
    }
    // The limit and the chunk order only ever refuse more: what the strict,
    // limited decoder accepts the lenient one decodes to the same pixels.
    if (limited
        && (!lenient || limited->width != lenient->width || limited->height != lenient->height
            || limited->pixels != lenient->pixels || limited->width > 256 || limited->height > 256)) {
        __builtin_trap();
    }
    return 0;
}
