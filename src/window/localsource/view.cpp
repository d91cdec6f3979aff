/*
 * Builds the two local-source views once and later updates them from a page-level View. build_page
 * makes the Settings page and keeps its own reference to each row the handlers need.
 * build_calendars_box makes the Calendar page's block, a stack that switches between a list of
 * calendars and a note. render copies a View into both views and rebuilds the calendar rows each
 * time. set_switch and the suppress flag keep the program's own switch changes from looking like
 * the person's.
 */
#include "window/localsource/view.hpp"

#include "window/canvas.hpp"
#include "window/ui_glue/kit.hpp"
#include "window/ui_glue/rows.hpp"
#include "window/ui_glue/widgets.hpp"

namespace quendry::window::localsource {

namespace {

constexpr std::string_view CHECKING = "Checking for Evolution Data Server\u2026";
// Kept already percent-encoded, so vcard_upload_link appends it unchanged as the returnTo value.
constexpr std::string_view VCARD_TARGET = "%2Fdata%3Fsources%3Dvcf";

AdwPreferencesGroup* group(std::string_view title)
{
    auto* group = ADW_PREFERENCES_GROUP(adw_preferences_group_new());
    // An empty title leaves the group untitled, as with the intro and forget groups.
    if (!title.empty()) adw_preferences_group_set_title(group, std::string(title).c_str());
    return group;
}

void add(AdwPreferencesGroup* group, gpointer row)
{
    adw_preferences_group_add(group, GTK_WIDGET(row));
}

// A row that only informs: its whole text is its title.
AdwActionRow* note_row(std::string_view text)
{
    return ui_glue::inert_title_row(text);
}

void on_calendar_notify_active(AdwSwitchRow* row, const std::string& uid, const std::weak_ptr<TickCalendar>& weak)
{
    auto tick = weak.lock();
    // Both the shared cell and the function inside it must be present; once shutdown clears the
    // function, flips are ignored.
    if (tick && *tick) (*tick)(uid, adw_switch_row_get_active(row));
}

} // namespace

std::string vcard_upload_link(std::string_view web_base)
{
    // The base is used as given, so a base ending in "/" gives "//login" in the link.
    std::string link(web_base);
    link += "/login?returnTo=";
    link += VCARD_TARGET;
    return link;
}

LocalSourcesPage build_page(const std::optional<std::string>& vcard_link)
{
    LocalSourcesPage page;
    auto* prefs = ADW_PREFERENCES_PAGE(adw_preferences_page_new());

    auto* intro = group({});
    adw_preferences_group_set_description(intro, "What Quendry reads from this computer, and what stays here.");
    adw_preferences_page_add(prefs, intro);

    auto* calendars = group("Calendars");
    auto* switch_row = ui_glue::switch_row(SWITCH_TITLE, CHECKING);
    // retain keeps a reference of its own to each row that the controller and render use later,
    // alongside the page's ownership.
    page.switch_row = Ref<AdwSwitchRow>::retain(switch_row);
    add(calendars, switch_row);
    auto* read_row = ui_glue::title_subtitle_row_settings("Read", page::localsource::NEVER_READ);
    page.read_row = Ref<AdwActionRow>::retain(read_row);
    add(calendars, read_row);
    add(calendars, note_row("Pick which calendars in Calendar's own list."));
    adw_preferences_page_add(prefs, calendars);

    auto* contacts = group("Contacts");
    add(contacts, note_row("Quendry does not import your address book on Linux."));
    add(contacts,
        note_row("You can upload a vCard file in the browser, or import your address book in the Quendry app on an "
                 "iPhone or a Mac."));
    auto* vcard_row = ui_glue::go_next_row(VCARD_TITLE);
    page.vcard_row = Ref<AdwActionRow>::retain(vcard_row);
    // Hidden when there is no link, so the person cannot activate a row with nowhere to go.
    gtk_widget_set_visible(GTK_WIDGET(vcard_row), vcard_link.has_value());
    add(contacts, vcard_row);
    adw_preferences_page_add(prefs, contacts);

    auto* forget = group({});
    auto* forget_row = ui_glue::styled_title_row(FORGET_TITLE, {"error"});
    page.forget_row = Ref<AdwActionRow>::retain(forget_row);
    add(forget, forget_row);
    adw_preferences_page_add(prefs, forget);

    auto* header = adw_header_bar_new();
    adw_header_bar_pack_end(ADW_HEADER_BAR(header), GTK_WIDGET(canvas::main_menu_button()));
    auto* toolbar = adw_toolbar_view_new();
    adw_toolbar_view_add_top_bar(ADW_TOOLBAR_VIEW(toolbar), header);
    adw_toolbar_view_set_content(ADW_TOOLBAR_VIEW(toolbar), GTK_WIDGET(prefs));
    gtk_widget_set_name(toolbar, "local-sources-page");
    // sink takes the floating reference of the toolbar view, which holds every group and row built
    // above.
    page.root = Ref<GtkWidget>::sink(toolbar);
    return page;
}

CalendarsBlock build_calendars_box()
{
    CalendarsBlock block;
    auto* root = ui_glue::vertical_box(12);
    gtk_box_append(root, GTK_WIDGET(ui_glue::heading_label("On this computer")));

    auto* on = ui_glue::vertical_box(12);
    auto* list = ui_glue::boxed_list();
    block.list = Ref<GtkListBox>::retain(list);
    gtk_box_append(on, GTK_WIDGET(list));
    auto* caption = ui_glue::styled_label({}, {.classes = {"dim-label"}});
    block.caption = Ref<GtkLabel>::retain(caption);
    gtk_box_append(on, GTK_WIDGET(caption));

    auto* off = ui_glue::styled_label(
        "Off. Turn local calendars on in Settings \u2192 Privacy \u2192 Local sources.", {.classes = {"dim-label"}});

    auto* stack = GTK_STACK(gtk_stack_new());
    // Without this the stack would take the height of its tallest child, the list, even while
    // showing the one-line note.
    gtk_stack_set_vhomogeneous(stack, FALSE);
    gtk_stack_add_named(stack, GTK_WIDGET(on), "on");
    gtk_stack_add_named(stack, GTK_WIDGET(off), "off");
    // Starts on "off" until the first render chooses which child to show.
    gtk_stack_set_visible_child_name(stack, "off");
    block.stack = Ref<GtkStack>::retain(stack);
    gtk_box_append(root, GTK_WIDGET(stack));
    gtk_widget_set_name(GTK_WIDGET(root), "local-calendars-block");
    block.root = Ref<GtkWidget>::sink(GTK_WIDGET(root));
    return block;
}

void set_switch(const LocalSourcesPage& page, bool on)
{
    auto* row = page.switch_row.get();
    // When the value is unchanged this returns before doing anything, so no notify fires and
    // suppress is not touched.
    if (static_cast<bool>(adw_switch_row_get_active(row)) == on) return;
    *page.suppress = true;
    // GTK emits notify::active during this call, while suppress is still true, so the page's
    // handler ignores it.
    adw_switch_row_set_active(row, on);
    *page.suppress = false;
}

void render(const LocalSourcesPage& page, const CalendarsBlock& block, const page::localsource::View& view,
    const std::shared_ptr<TickCalendar>& tick)
{
    // The switch follows the controller's view without starting the consent flow.
    set_switch(page, view.switch_on);
    adw_action_row_set_subtitle(ADW_ACTION_ROW(page.switch_row.get()), view.switch_subtitle.c_str());
    adw_action_row_set_subtitle(page.read_row.get(), view.read_status.c_str());

    gtk_stack_set_visible_child_name(block.stack.get(), view.block_on ? "on" : "off");
    // Rebuilt every time, so the ticks shown are the last read's.
    ui_glue::clear_list_box(block.list.get());
    gtk_label_set_text(block.caption.get(), view.caption.c_str());
    // When reading is off the list stays empty and only the caption and the "off" note show.
    if (!view.block_on) return;
    std::weak_ptr<TickCalendar> weak = tick;
    for (const auto& calendar : view.calendars) {
        auto* row = ui_glue::switch_row(calendar.name, {});
        // Set before the handler is connected, so setting the starting state sends no tick.
        adw_switch_row_set_active(row, calendar.ticked);
        core::gobj::connect<void(AdwSwitchRow*, GParamSpec*)>(row, "notify::active",
            [uid = calendar.uid, weak](AdwSwitchRow* row, GParamSpec*) { on_calendar_notify_active(row, uid, weak); });
        gtk_list_box_append(block.list.get(), GTK_WIDGET(row));
    }
    // With no calendars the list is hidden and only the caption shows.
    gtk_widget_set_visible(GTK_WIDGET(block.list.get()), !view.calendars.empty());
}

} // namespace quendry::window::localsource
