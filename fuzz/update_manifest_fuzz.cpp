// Feeds arbitrary bytes to what self-update reads from the network: the
// release manifest and the minisign signature it carries, in both the
// manifest's Base64 form and the plain signature file form.
#include "app/update/feed.hpp"
#include "app/update/signature.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    namespace update = quendry::app::update;
    if (auto offer = update::pick_update(text, "1.9.26", "https://releases.example/releases"); offer && *offer) {
        const auto& url = (*offer)->url;
        if (!url.starts_with("https://releases.example/releases/") || url.find("..") != std::string::npos) std::abort();
        if ((*offer)->signature.empty()) std::abort();
    }
    (void)update::decode_manifest_signature(text);
    (void)update::decode_signature_file(text);
    (void)update::decode_public_key(text);
    return 0;
}
