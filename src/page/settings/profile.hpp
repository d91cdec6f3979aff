// The "Profile" subpage's composition: which of its five views shows, and
// the subtitles of its rows for a loaded profile.
#pragma once

#include "page/settings/account.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quendry::page::settings {

enum class ProfileView : std::uint8_t { Loading, Loaded, NotSignedIn, Failed, Offline };

// The stack child's name of each view.
std::string_view profile_view_name(ProfileView view);

struct ProfileViewState {
    ProfileView view = ProfileView::Loading;
    // The failure's text (Failed only).
    std::string text {};
    bool operator==(const ProfileViewState&) const = default;
};

using ProfileResult = std::expected<ProfileOut, api::PageClientError>;

ProfileViewState profile_view_state(bool signed_in, const std::optional<ProfileResult>& result);

// None for a source this page has no words for.
std::optional<std::string> timezone_source_text(std::string_view source);

struct ProfileRows {
    std::string name;
    std::string handle;
    std::string region;
    std::string time_zone;
    std::string account;
    std::string wearable;
    std::string morning_recap;
    std::string env_briefings;
    std::string correspondence;
    bool operator==(const ProfileRows&) const = default;
};

ProfileRows profile_rows(const ProfileOut& profile);

// The web application's sign-in page that returns to its settings.
std::string settings_web_link(std::string_view web_base_url);

} // namespace quendry::page::settings
