// The release manifest latest.json and the choice of the update it offers.
#pragma once

#include "core/record/codec.hpp"

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quendry::app::update {

struct Entry {
    std::string signature;
    std::string url;

    static constexpr std::string_view record_name = "Entry";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {required("signature", &Entry::signature), required("url", &Entry::url)};
    }
};

// Every platform's entry must decode, or the whole manifest is refused.
struct Feed {
    std::string version;
    std::map<std::string, Entry> platforms;

    static constexpr std::string_view record_name = "Feed";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {required("version", &Feed::version), required("platforms", &Feed::platforms)};
    }
};

struct UpdateOffer {
    std::string version;
    std::string url;
    std::string signature;

    bool operator==(const UpdateOffer&) const = default;
};

inline constexpr std::string_view PLATFORM_KEY = "linux-x86_64";

// An error when the manifest does not decode; none when it names the
// running version (byte for byte: there is no ordering of versions), has no
// entry for this platform, a URL outside the release base ("/" must follow
// the base, ".." may not) or no signature.
std::expected<std::optional<UpdateOffer>, std::string> pick_update(
    std::string_view manifest, std::string_view running_version, std::string_view release_base);

} // namespace quendry::app::update
