// Feeds arbitrary text to the institution-mark decoder: strict base64, then
// the PNG decoder under the logo limits. What base64 accepts must encode
// back to the same text, since only the canonical form is let through.
#include "page/money/base64.hpp"
#include "page/money/mark.hpp"

#include <glib.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto bytes = quendry::page::money::decode_base64(text)) {
        gchar* again = g_base64_encode(bytes->data(), bytes->size());
        bool same = text == again;
        g_free(again);
        if (!same) std::abort();
    }
    if (auto logo = quendry::page::money::decode_mark(text)) {
        if (logo->width > quendry::page::money::MAX_LOGO_SIDE || logo->height > quendry::page::money::MAX_LOGO_SIDE)
            std::abort();
    }
    return 0;
}
