// The local calendar source's two views: the "Local sources" page that
// Settings shows, and the "On this computer" block on the Calendar page.
// Both are built once per window and afterwards only rendered from the
// controller's view.
#pragma once

#include "core/gobj.hpp"
#include "page/localsource/display.hpp"

#include <adwaita.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quendry::window::localsource {

using core::gobj::Ref;

struct LocalSourcesPage {
    Ref<GtkWidget> root; // a toolbar view
    Ref<AdwSwitchRow> switch_row;
    Ref<AdwActionRow> read_row;
    Ref<AdwActionRow> forget_row;
    Ref<AdwActionRow> vcard_row;
    // Set while the program itself moves the switch, so that its handler
    // knows the person did not.
    std::shared_ptr<bool> suppress = std::make_shared<bool>(false);
};

struct CalendarsBlock {
    Ref<GtkWidget> root;
    Ref<GtkStack> stack;
    Ref<GtkListBox> list;
    Ref<GtkLabel> caption;
};

inline constexpr std::string_view PAGE_TITLE = "Local sources";
inline constexpr std::string_view SWITCH_TITLE = "Read this computer's calendars";
inline constexpr std::string_view FORGET_TITLE = "Forget local calendars";
inline constexpr std::string_view VCARD_TITLE = "Upload a vCard file in the browser";

// The vCard row is shown only with a web link (see vcard_upload_link).
LocalSourcesPage build_page(const std::optional<std::string>& vcard_link);
CalendarsBlock build_calendars_box();

// Where the browser uploads a vCard file: the web application's sign-in
// page returning to the data sources' vCard importer.
std::string vcard_upload_link(std::string_view web_base);

// Moves the switch without its handler acting on it, and only when it
// differs.
void set_switch(const LocalSourcesPage& page, bool on);

// Called with a calendar's UID and its new tick when the person flips a
// calendar's switch in the block.
using TickCalendar = std::function<void(const std::string& uid, bool ticked)>;

void render(const LocalSourcesPage& page, const CalendarsBlock& block, const page::localsource::View& view,
    const std::shared_ptr<TickCalendar>& tick);

} // namespace quendry::window::localsource
