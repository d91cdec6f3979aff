#include "app/update/feed.hpp"

namespace quendry::app::update {

std::expected<std::optional<UpdateOffer>, std::string> pick_update(
    std::string_view manifest, std::string_view running_version, std::string_view release_base)
{
    auto feed = core::record::decode<Feed>(manifest);
    if (!feed) return std::unexpected(feed.error().message());
    if (feed->version == running_version) return std::nullopt;
    auto entry = feed->platforms.find(std::string(PLATFORM_KEY));
    if (entry == feed->platforms.end()) return std::nullopt;
    std::string_view url = entry->second.url;
    if (!url.starts_with(release_base)) return std::nullopt;
    auto rest = url.substr(release_base.size());
    if (!rest.starts_with('/') || rest.find("..") != std::string_view::npos) return std::nullopt;
    if (entry->second.signature.empty()) return std::nullopt;
    return UpdateOffer {feed->version, entry->second.url, entry->second.signature};
}

} // namespace quendry::app::update
