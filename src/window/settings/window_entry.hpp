// The Settings page's row of the page table and what it keeps in its slot.
#pragma once

#include "page/common/credential.hpp"
#include "window/page_table.hpp"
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

namespace quendry::window::settings {

using LastRefreshCell = std::shared_ptr<std::optional<std::chrono::steady_clock::time_point>>;

struct SettingsWindow {
    SettingsPage page;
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

// Renders the status rows from the cells now.
void render_status_now(SettingsWindow& settings);

// The application's analytics choice, handed over once the window exists.
void set_analytics_store(GtkWindow* window, std::shared_ptr<AnalyticsStore> store);

} // namespace quendry::window::settings
