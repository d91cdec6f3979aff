// What the window shares with every page: built once per window before any
// page, handed to each page's build, init and shutdown, and owned by the
// window. Pages keep what they need from it (cells are shared pointers), so
// a value written here, such as a sign-in, reaches every page at its next
// pump without any page knowing another.
#pragma once

#include "api/base_url.hpp"
#include "core/gobj.hpp"
#include "onboarding/first_run.hpp"
#include "page/calendar/local_agenda.hpp"
#include "page/common/ai_choice.hpp"
#include "page/common/credential.hpp"
#include "storage/desktop.hpp"
#include "storage/dirs.hpp"
#include "window/notifier.hpp"
#include "window/sidebar/badge.hpp"

#include <adwaita.h>

#include <memory>
#include <optional>
#include <string>

namespace quendry::window {

struct WindowContext {
    // Set once the window exists (after the pages' build, before their init).
    core::gobj::WeakRef<AdwApplicationWindow> window;
    storage::OptPath state_dir;
    // Read once; a refused API address leaves every page without a client.
    api::BaseAddresses addresses;

    // Sign-in: shared with the sign-in controller, which writes them.
    page::common::CredentialCell credential = page::common::new_credential_cell();
    page::common::CredentialEpoch epoch = page::common::new_credential_epoch();
    // The account gate's saved AI-processing answer.
    page::common::AiChoiceState ai_choice = std::make_shared<std::optional<page::common::AiChoiceRecord>>();

    // The events read from this computer's own calendars, published by the
    // local calendar reader and merged into the Calendar page's agenda.
    page::calendar::LocalAgendaCell local_agenda = std::make_shared<page::calendar::LocalAgenda>();
    // The "Local sources" page, built once with the Calendar page; Settings
    // builds that page when the person first asks for this one, and pushes
    // it. Empty until then, and in windows that run without local calendars.
    core::gobj::Ref<GtkWidget> local_sources_page;

    // Desktop integration.
    std::shared_ptr<Notifier> notifier;
    // The count on the Sources row of the sidebar.
    sidebar::AttentionBadge badge;
    core::gobj::Ref<AdwToastOverlay> toast_overlay;
    std::shared_ptr<onboarding::FirstRunState> first_run;

    // Shared flags, written by the shell and the Settings switches.
    std::shared_ptr<storage::DesktopPrefs> desktop_prefs;
    std::shared_ptr<bool> notifications_allowed;
    std::shared_ptr<bool> window_shown = std::make_shared<bool>(true);
};

using ContextRef = std::shared_ptr<WindowContext>;

// A context for the window about to be built: addresses, preferences,
// first-run state, badge, toast overlay and the application's notifier.
ContextRef new_window_context(GApplication* application, const storage::OptPath& state_dir);

} // namespace quendry::window
