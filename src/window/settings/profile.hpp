// The "Profile" subpage's controller: loads the profile the first time the
// subpage is shown for a sign-in, and again on "Retry".
#pragma once

#include "core/channel.hpp"
#include "core/channel_pump.hpp"
#include "core/gobj.hpp"
#include "core/worker.hpp"
#include "page/common/credential.hpp"
#include "page/settings/profile.hpp"
#include "window/settings/view.hpp"

#include <adwaita.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>

namespace quendry::window::settings {

struct ProfileSectionMessage {
    std::uint64_t number = 0;
    std::uint64_t sign_in = 0;
    page::settings::ProfileResult outcome;
};

struct ProfileController {
    core::gobj::WeakRef<AdwApplicationWindow> window;
    ProfileSectionWidgets widgets;
    Ref<AdwToastOverlay> toasts;
    std::optional<page::settings::SettingsClient> client;
    core::ProvisioningWorker worker;
    core::channel::Sender<ProfileSectionMessage> results;
    std::unique_ptr<core::channel::Pump> pump;
    page::common::CredentialCell credential;
    page::common::CredentialEpoch sign_in_counter;
    std::shared_ptr<std::atomic<std::uint64_t>> request_number = std::make_shared<std::atomic<std::uint64_t>>(0);
    bool started = false;
    // The sign-in the result (or the load in flight) belongs to.
    std::uint64_t result_sign_in = 0;
    std::optional<page::settings::ProfileResult> result;
};

using ProfileRef = std::shared_ptr<ProfileController>;

ProfileRef build_profile_controller(AdwApplicationWindow* window, const SettingsPage& page, AdwToastOverlay* toasts,
    std::optional<std::string_view> api_base_url, std::optional<std::string> web_login_link,
    page::common::CredentialCell credential, page::common::CredentialEpoch sign_in_counter);

void start_profile_fetch(ProfileController& profile);
void retry_profile(ProfileController& profile);
void render_profile(ProfileController& profile);
void apply_profile_message(ProfileController& profile, ProfileSectionMessage message);
// The subpage is about to show.
void profile_showing(ProfileController& profile);

} // namespace quendry::window::settings
