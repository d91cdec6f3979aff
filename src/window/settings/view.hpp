// The Settings page's widget tree: a navigation view holding the main page
// and its subpages. The main page is built with the Settings page, each
// subpage the first time it is needed; the controllers fill them.
#pragma once

#include "core/gobj.hpp"
#include "page/settings/texts.hpp"
#include "window/settings/privacy/export.hpp"

#include <adwaita.h>

namespace quendry::window::settings {

using core::gobj::Ref;

inline constexpr const char* SETTINGS_OPEN_LOCAL_DATA_ACTION = "win.settings-open-local-data";
inline constexpr const char* SETTINGS_OPEN_LOCAL_SOURCES_ACTION = "win.settings-open-local-sources";
inline constexpr const char* SETTINGS_BACK = "win.settings-back";

struct SettingsNav {
    Ref<AdwNavigationView> view;
    Ref<AdwNavigationPage> main;
    // Empty until built, as are the subpage's widgets below.
    Ref<AdwNavigationPage> local_data;
    Ref<AdwNavigationPage> agent;
    Ref<AdwNavigationPage> profile;
    // Made around the local calendars' page the first time it is asked for.
    Ref<AdwNavigationPage> local_sources;
};

struct StatusRows {
    Ref<AdwActionRow> this_device;
    Ref<AdwActionRow> keyring;
    Ref<AdwActionRow> last_refresh;
    Ref<AdwActionRow> other_devices;
};

struct AgentPageWidgets {
    Ref<AdwToolbarView> toolbar;
    Ref<AdwComboRow> agent;
    Ref<GtkLabel> instruction;
    Ref<GtkLabel> snippet;
    Ref<GtkButton> copy;
};

struct ProfileSectionWidgets {
    Ref<AdwToolbarView> toolbar;
    Ref<GtkStack> stack;
    Ref<AdwActionRow> name;
    Ref<AdwActionRow> handle;
    Ref<AdwActionRow> region;
    Ref<AdwActionRow> time_zone;
    Ref<AdwActionRow> account;
    Ref<AdwActionRow> wearable;
    Ref<AdwActionRow> morning_recap;
    Ref<AdwActionRow> env_briefings;
    Ref<AdwActionRow> correspondence;
    Ref<AdwActionRow> reminders;
    Ref<AdwActionRow> ask;
    Ref<AdwActionRow> browser;
    Ref<AdwStatusPage> failed;
    Ref<GtkButton> retry;
};

struct DesktopRows {
    Ref<AdwSwitchRow> keep_running;
    Ref<AdwSwitchRow> notifications;
    Ref<AdwSwitchRow> launch_at_login;
};

inline constexpr const char* REFRESH_LOCAL_DATA_ACTION = "win.refresh-local-data";

struct LocalDataWidgets {
    Ref<AdwToolbarView> toolbar;
    Ref<AdwPreferencesPage> page;
    Ref<AdwPreferencesGroup> local_copy_group;
    Ref<AdwSwitchRow> copy_switch;
    Ref<AdwActionRow> location;
    Ref<AdwActionRow> show_files;
    Ref<AdwActionRow> choose_folder;
    Ref<AdwActionRow> use_default_folder;
    Ref<AdwActionRow> copy;
    privacy::ExportRowWidgets export_copy;
    Ref<AdwPreferencesGroup> agents_group;
    Ref<AdwSwitchRow> mcp_switch;
    Ref<AdwActionRow> connect_agent;
    Ref<AdwActionRow> delete_copy;
};

struct SettingsPage {
    // The destination's page; its child is the navigation view.
    Ref<AdwNavigationPage> page;
    SettingsNav nav;
    Ref<AdwActionRow> profile_row;
    Ref<AdwSwitchRow> ai_processing;
    Ref<AdwActionRow> sign_out;
    Ref<AdwActionRow> delete_account;
    Ref<AdwSwitchRow> analytics;
    Ref<AdwActionRow> local_sources_row;
    Ref<AdwActionRow> local_data_row;
    // Hidden until the local copy's controller wires it.
    Ref<AdwActionRow> remove_data;
    DesktopRows desktop;
    StatusRows status;
    LocalDataWidgets local_data;
    AgentPageWidgets agent;
    ProfileSectionWidgets profile;
};

inline constexpr const char* AI_PROCESSING_SUBTITLE
    = "Let quendry send your messages and readings to answer, write your day up and send recaps";
inline constexpr const char* KEEP_RUNNING_SUBTITLE = "Keep refreshing in the background after you close the window";
inline constexpr const char* NOTIFICATIONS_SUBTITLE = "Let Quendry notify you if it can't refresh";
inline constexpr const char* LAUNCH_AT_LOGIN_SUBTITLE = "Start Quendry automatically when you sign in";
inline constexpr const char* KEEP_COPY_SUBTITLE = "Nothing is copied until you turn this on";
inline constexpr const char* CHOOSE_FOLDER_SUBTITLE
    = "The copy goes in its own folder inside the one you choose, and connected agents keep finding it. Anyone with "
      "access to that folder's disk can read the copy.";
inline constexpr const char* MCP_SERVER_SUBTITLE = "Let a local agent read the copy on this computer";
inline constexpr const char* ANALYTICS_SUBTITLE
    = "Share anonymous app opens with PostHog EU. No health data, messages, account details or recordings.";

SettingsPage build_page();

// Each builds its subpage's widgets and navigation page unless they exist;
// true when it built them now.
bool build_local_data_page(SettingsPage& page);
bool build_agent_page(SettingsPage& page);
bool build_profile_page(SettingsPage& page);

// Pushes a subpage unless it is the visible one already.
void push_subpage(const SettingsNav& nav, AdwNavigationPage* page);
// Wraps `content` (the local calendars' page) once and pushes it.
void show_local_sources_page(SettingsNav& nav, GtkWidget* content);
bool main_page_visible(const SettingsNav& nav);

void render_status(const StatusRows& rows, const page::settings::StatusTexts& texts);

} // namespace quendry::window::settings
