// The local calendar source in the window: its two views, the controller
// that owns consent and reads, and the handlers between them (the switch,
// the consent and forget dialogs, the calendars' ticks, the vCard link).
#pragma once

#include "page/calendar/local_agenda.hpp"
#include "page/common/credential.hpp"
#include "page/localsource/controller.hpp"
#include "window/localsource/view.hpp"

#include <adwaita.h>

#include <memory>
#include <optional>
#include <string>

namespace quendry::window::localsource {

using Controller = page::localsource::LocalSourceController;

struct LocalSources {
    LocalSourcesPage page;
    CalendarsBlock block;
    std::optional<std::string> vcard_link;
    std::shared_ptr<TickCalendar> tick = std::make_shared<TickCalendar>();
    // None without a usable API address: the views keep their first texts.
    std::shared_ptr<Controller> controller;
    // Where the dialogs go and where a failed launch is reported.
    core::gobj::WeakRef<GtkWidget> parent;
    Ref<AdwToastOverlay> toast_overlay;
    // Renders run from the main loop, never inside a signal of a row the
    // render is about to remove.
    core::gobj::SourceId render_pending;
};

// Both views, built once before the window exists; `web_base` gives the
// vCard row its link.
std::shared_ptr<LocalSources> build_views(const std::optional<std::string>& web_base);

struct ControllerInputs {
    GtkWidget* parent = nullptr;
    AdwToastOverlay* toast_overlay = nullptr;
    std::optional<std::string> api_base_url;
    page::common::CredentialCell credential;
    page::common::CredentialEpoch sign_in_counter;
    page::calendar::LocalAgendaCell agenda;
};

// Builds the controller and wires the views to it; does nothing without a
// usable API address.
void controller_new(const std::shared_ptr<LocalSources>& sources, ControllerInputs inputs);

void ask_consent(const std::shared_ptr<LocalSources>& sources);
void confirm_forget(const std::shared_ptr<LocalSources>& sources);

// The Calendar page's hooks: its refresh reads the computer's calendars
// too, and showing it reads them when consent is on.
void on_calendar_refresh(const LocalSources& sources);
void on_calendar_map(const LocalSources& sources);

// Cancels a read in flight and stops the pump; safe to call again.
void shutdown(LocalSources& sources);

} // namespace quendry::window::localsource
