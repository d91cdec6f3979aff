#include "page/settings/profile.hpp"

namespace quendry::page::settings {

namespace {

std::string on_off(bool on)
{
    return on ? "On" : "Off";
}

} // namespace

std::string_view profile_view_name(ProfileView view)
{
    switch (view) {
    case ProfileView::Loading:
        return "loading";
    case ProfileView::Loaded:
        return "loaded";
    case ProfileView::NotSignedIn:
        return "not_signed_in";
    case ProfileView::Failed:
        return "failed";
    case ProfileView::Offline:
        return "offline";
    }
    return "loading";
}

ProfileViewState profile_view_state(bool signed_in, const std::optional<ProfileResult>& result)
{
    if (!signed_in) return {ProfileView::NotSignedIn};
    if (!result) return {ProfileView::Loading};
    if (*result) return {ProfileView::Loaded};
    if (result->error().kind == api::PageClientError::Kind::Network) return {ProfileView::Offline};
    return {ProfileView::Failed, client_error_text(result->error())};
}

std::optional<std::string> timezone_source_text(std::string_view source)
{
    if (source == "user") return "you chose this";
    if (source == "device") return "from this device";
    if (source == "derived") return "worked out from your data";
    return std::nullopt;
}

ProfileRows profile_rows(const ProfileOut& profile)
{
    ProfileRows rows;
    rows.name = profile.name;
    rows.handle = profile.handle.value_or("");
    rows.region = profile.region;
    rows.time_zone = profile.timezone;
    if (auto source = timezone_source_text(profile.timezone_source)) rows.time_zone += " · " + *source;
    rows.account = profile.status;
    rows.wearable = profile.wearable_priority.empty() ? "Automatic" : profile.wearable_priority;
    rows.morning_recap = on_off(profile.morning_recap);
    rows.env_briefings = on_off(profile.env_briefings);
    rows.correspondence
        = profile.twin_reads_correspondence ? "On" : "Off\nquendry may not read your messages, mail or LinkedIn.";
    return rows;
}

std::string settings_web_link(std::string_view web_base_url)
{
    return std::string(web_base_url) + "/login?returnTo=%2Fsettings";
}

} // namespace quendry::page::settings
