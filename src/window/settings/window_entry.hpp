// The Settings page's row of the page table and what it keeps in its slot.
#pragma once

#include "page/common/credential.hpp"
#include "window/page_row.hpp"
#include "window/settings/account.hpp"
#include "window/settings/analytics_row.hpp"
#include "window/settings/desktop.hpp"
#include "window/settings/privacy/controller.hpp"
#include "window/settings/privacy/export.hpp"
#include "window/settings/profile.hpp"
#include "window/settings/view.hpp"
#include "window/settings/wipe.hpp"

#include <adwaita.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace quendry::window::settings {

using LastRefreshCell = std::shared_ptr<std::optional<std::chrono::steady_clock::time_point>>;

// What the subpages' controllers are made from, kept by the page's init for
// the first time each subpage is needed.
struct SubpageInputs {
    core::gobj::Ref<AdwToastOverlay> toasts;
    std::optional<std::string> api;
    std::optional<std::string> web_link;
    page::common::CredentialEpoch epoch;
};

struct SettingsWindow : std::enable_shared_from_this<SettingsWindow> {
    SettingsPage page;
    // Set by init; until then no subpage can be built.
    std::optional<SubpageInputs> subpage_inputs;
    core::gobj::Ref<GSimpleAction> open_local_data;
    core::gobj::Ref<GSimpleAction> open_local_sources;
    core::gobj::Ref<GSimpleAction> back;

    // Status inputs.
    page::common::CredentialCell credential;
    std::shared_ptr<bool> keyring_usable;
    LastRefreshCell last_refresh;
    core::gobj::WeakRef<AdwApplicationWindow> window;

    AccountRef account;
    ProfileRef profile;
    DesktopRef desktop;
    AnalyticsRef analytics;
    privacy::PrivacyRef privacy;
    privacy::ExportRef export_copy;
    WipeRef wipe;
};

PageRow page_row();

// Null for a window without a Settings page.
SettingsWindow* settings_of(GtkWindow* window);

// A subpage with its controller, built the first time it is needed; each
// needs the page's init to have run.
LocalDataWidgets& local_data_page(SettingsWindow& settings);
AgentPageWidgets& agent_page(SettingsWindow& settings);
ProfileSectionWidgets& profile_page(SettingsWindow& settings);
// Each pushes its subpage, built first if need be, unless it shows already.
void show_local_data_page(SettingsWindow& settings);
void show_agent_page(SettingsWindow& settings);
void show_profile_page(SettingsWindow& settings);

// Renders the status rows from the cells now.
void render_status_now(SettingsWindow& settings);

// The application's analytics choice, handed over once the window exists.
void set_analytics_store(GtkWindow* window, std::shared_ptr<AnalyticsStore> store);

} // namespace quendry::window::settings
