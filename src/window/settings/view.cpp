/*
 * Builds the Settings page's libadwaita widget tree and returns the widgets that controllers fill
 * later. build_page puts the main preferences page (Account, Desktop, Privacy and Status groups)
 * in a toolbar, places that in a navigation view, and wraps the view in the returned page. The
 * Local data, Agent and Profile subpages are made on request through build_subpage, which stores
 * their widgets and navigation page in the SettingsPage and builds each only once. push_subpage
 * and show_local_sources_page put pages on the navigation view. Top-level widgets are sunk into
 * Ref; children already added to a parent are retained.
 */
#include "window/settings/view.hpp"

#include "page/settings/snippets.hpp"
#include "window/canvas.hpp"
#include "window/ui_glue/kit.hpp"
#include "window/ui_glue/rows.hpp"
#include "window/ui_glue/widgets.hpp"

#include <string>

namespace quendry::window::settings {

using core::gobj::retain;

namespace {

// Either text may be null, leaving that part unset, so group() with no arguments gives an
// untitled, undescribed group.
AdwPreferencesGroup* group(const char* title = nullptr, const char* description = nullptr)
{
    auto* g = ADW_PREFERENCES_GROUP(adw_preferences_group_new());
    if (title) adw_preferences_group_set_title(g, title);
    if (description) adw_preferences_group_set_description(g, description);
    return g;
}

// Takes any widget pointer type, so rows and boxes are added without a cast at each call.
void add(AdwPreferencesGroup* g, auto* row)
{
    adw_preferences_group_add(g, GTK_WIDGET(row));
}

AdwHeaderBar* header_with_menu()
{
    auto* header = ADW_HEADER_BAR(adw_header_bar_new());
    // Only the main page's header carries the app menu button; subpage headers are plain header
    // bars.
    adw_header_bar_pack_end(header, GTK_WIDGET(canvas::main_menu_button()));
    return header;
}

AdwToolbarView* toolbar_around(GtkWidget* content, AdwHeaderBar* header)
{
    auto* toolbar = ADW_TOOLBAR_VIEW(adw_toolbar_view_new());
    adw_toolbar_view_add_top_bar(toolbar, GTK_WIDGET(header));
    adw_toolbar_view_set_content(toolbar, content);
    return toolbar;
}

// The tag doubles as the widget name, so one string identifies the page both to the navigation
// view and by widget name.
AdwNavigationPage* navigation_page(GtkWidget* child, const char* title, const char* tag)
{
    auto* page = adw_navigation_page_new_with_tag(child, title, tag);
    gtk_widget_set_name(GTK_WIDGET(page), tag);
    return page;
}

AdwActionRow* status_row(const char* title)
{
    auto* row = ui_glue::title_subtitle_row_settings(title, "");
    // Status rows only display text, so keyboard focus skips them.
    gtk_widget_set_focusable(GTK_WIDGET(row), FALSE);
    return row;
}

AdwActionRow* destructive_row(const char* title, const char* css_class)
{
    return ui_glue::styled_title_row(title, {css_class});
}

AdwActionRow* value_row(const char* title)
{
    // Starts with an empty subtitle for a renderer to fill later.
    return ui_glue::title_subtitle_row_settings(title, "");
}

AgentPageWidgets build_agent_widgets()
{
    AgentPageWidgets w;
    auto* names = gtk_string_list_new(nullptr);
    // Entries follow MCP_CLIENTS order, so combo index i names MCP_CLIENTS[i].
    for (const auto& client : page::settings::MCP_CLIENTS) {
        gtk_string_list_append(names, std::string(client.name).c_str());
    }
    auto* combo = ui_glue::string_combo_row("Agent", G_LIST_MODEL(names), page::settings::DEFAULT_MCP_CLIENT);
    // Releases the reference gtk_string_list_new returned, after the list was handed to the combo
    // row.
    g_object_unref(names);
    auto* first = group();
    add(first, combo);

    // Both labels start empty for a controller to fill with the chosen agent's instruction and
    // snippet.
    auto* instruction = ui_glue::styled_label("", {.classes = {"dim-label"}});
    auto* snippet = ui_glue::styled_label("", {.wrap = false, .classes = {"monospace"}});
    gtk_label_set_selectable(snippet, TRUE);
    auto* scrolled = gtk_scrolled_window_new();
    // The snippet never wraps, so a wide snippet scrolls sideways. NEVER on the vertical axis
    // keeps the scroller as tall as the snippet.
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_AUTOMATIC, GTK_POLICY_NEVER);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scrolled), GTK_WIDGET(snippet));
    auto* copy = gtk_button_new_with_label("Copy");
    gtk_widget_set_halign(copy, GTK_ALIGN_END);
    auto* box = ui_glue::vertical_box(8);
    gtk_box_append(box, GTK_WIDGET(instruction));
    gtk_box_append(box, scrolled);
    gtk_box_append(box, copy);
    auto* second = group();
    add(second, box);

    auto* prefs = ADW_PREFERENCES_PAGE(adw_preferences_page_new());
    adw_preferences_page_add(prefs, first);
    adw_preferences_page_add(prefs, second);
    auto* toolbar = ADW_TOOLBAR_VIEW(adw_toolbar_view_new());
    // A plain header bar: this subpage has no menu button.
    adw_toolbar_view_add_top_bar(toolbar, adw_header_bar_new());
    adw_toolbar_view_set_content(toolbar, GTK_WIDGET(prefs));

    // The toolbar is the only widget without a parent, so it is sunk. The rest are retained
    // because their parents already hold them.
    w.toolbar = Ref<AdwToolbarView>::sink(toolbar);
    w.agent = retain(combo);
    w.instruction = retain(instruction);
    w.snippet = retain(snippet);
    w.copy = retain(GTK_BUTTON(copy));
    return w;
}

LocalDataWidgets build_local_data_group()
{
    LocalDataWidgets w;
    auto* intro = group(nullptr, "What Quendry copies to this computer, in plain words.");

    auto* copy_group = group();
    w.copy_switch = retain(ui_glue::switch_row("Keep a local copy of my data", KEEP_COPY_SUBTITLE));
    w.location = retain(value_row("Location"));
    // Placeholder subtitle until the real location is rendered.
    adw_action_row_set_subtitle(w.location.get(), "No copy on this computer yet.");
    w.show_files = retain(ui_glue::title_row_settings("Show files"));
    w.choose_folder = retain(ui_glue::go_next_subtitle_row("Choose a folder…", CHOOSE_FOLDER_SUBTITLE));
    // Made activatable so choosing the row emits its activated signal.
    gtk_list_box_row_set_activatable(GTK_LIST_BOX_ROW(w.choose_folder.get()), TRUE);
    w.use_default_folder = retain(ui_glue::title_row_settings("Use the default folder"));
    w.copy = retain(value_row("Copy"));
    adw_action_row_set_subtitle(w.copy.get(), "No copy on this computer yet.");
    // The switch row is cast to AdwActionRow, its parent class, so all six rows share one pointer
    // type in the list.
    for (auto* row : {ADW_ACTION_ROW(w.copy_switch.get()), w.location.get(), w.show_files.get(), w.choose_folder.get(),
             w.use_default_folder.get(), w.copy.get()})
        add(copy_group, row);
    // The export row's widgets are built by the privacy module and joined to the same group after
    // the listed rows.
    w.export_copy = privacy::build_export_row();
    add(copy_group, w.export_copy.row.get());

    auto* agents = group("Agents");
    w.mcp_switch = retain(ui_glue::switch_row("MCP server", MCP_SERVER_SUBTITLE));
    // connect_agent is only stored in the widgets; nothing is attached to it here.
    auto* connect_agent = ui_glue::go_next_row("Connect an agent");
    add(agents, w.mcp_switch.get());
    add(agents, connect_agent);

    auto* removal = group();
    w.delete_copy = retain(ui_glue::styled_title_row("Delete local copy", {"error"}));
    add(removal, w.delete_copy.get());

    auto* prefs = ADW_PREFERENCES_PAGE(adw_preferences_page_new());
    adw_preferences_page_add(prefs, intro);
    adw_preferences_page_add(prefs, copy_group);
    adw_preferences_page_add(prefs, agents);
    adw_preferences_page_add(prefs, removal);
    w.toolbar = Ref<AdwToolbarView>::sink(
        toolbar_around(GTK_WIDGET(prefs), ui_glue::page_header_bar(REFRESH_LOCAL_DATA_ACTION)));
    w.page = retain(prefs);
    w.local_copy_group = retain(copy_group);
    w.agents_group = retain(agents);
    w.connect_agent = retain(connect_agent);
    return w;
}

ProfileSectionWidgets build_profile_section()
{
    ProfileSectionWidgets w;
    // The stack gets five named children: loading, loaded, not_signed_in, failed and offline.
    // render_profile selects one by name, so renaming a child here breaks that selection.
    auto* stack = GTK_STACK(gtk_stack_new());

    auto* spinner = gtk_spinner_new();
    // Started once here, the spinner turns whenever the loading child is shown.
    gtk_spinner_start(GTK_SPINNER(spinner));
    gtk_widget_set_size_request(spinner, 32, 32);
    gtk_stack_add_named(stack, ui_glue::status_page({.title = "Reading your settings…", .child = spinner}), "loading");

    w.name = retain(value_row("Name"));
    w.handle = retain(value_row("Handle"));
    w.region = retain(value_row("Region"));
    w.time_zone = retain(value_row("Time zone"));
    w.account = retain(value_row("Account"));
    auto* yours = group("Your profile");
    for (auto* row : {w.name.get(), w.handle.get(), w.region.get(), w.time_zone.get(), w.account.get()})
        add(yours, row);
    w.wearable = retain(value_row("Preferred wearable"));
    w.morning_recap = retain(value_row("Morning recap"));
    w.env_briefings = retain(value_row("Environmental briefings"));
    w.correspondence = retain(value_row("Correspondence access"));
    auto* behaves = group("How quendry behaves");
    for (auto* row : {w.wearable.get(), w.morning_recap.get(), w.env_briefings.get(), w.correspondence.get()})
        add(behaves, row);
    w.reminders
        = retain(ui_glue::go_next_subtitle_row("Reminders", "Ask quendry to set, change or cancel a reminder."));
    // Only Reminders is made activatable here; the profile controller routes both it and Ask to
    // the chat page.
    gtk_list_box_row_set_activatable(GTK_LIST_BOX_ROW(w.reminders.get()), TRUE);
    w.ask = retain(ui_glue::go_next_row("Ask quendry"));
    // The profile controller sets this row's visibility and activation depending on whether a
    // login link exists.
    w.browser = retain(ui_glue::go_next_row("Change these in your browser"));
    auto* changing = group("Changing any of this");
    for (auto* row : {w.reminders.get(), w.ask.get(), w.browser.get()})
        add(changing, row);
    auto* note
        = group(nullptr, "Quendry for Linux shows your settings here and changes them in the browser or by asking.");
    auto* loaded = ADW_PREFERENCES_PAGE(adw_preferences_page_new());
    for (auto* g : {yours, behaves, changing, note})
        adw_preferences_page_add(loaded, g);
    gtk_stack_add_named(stack, GTK_WIDGET(loaded), "loaded");

    gtk_stack_add_named(stack,
        ui_glue::status_page({.icon = "dialog-information-symbolic", .title = "Sign in to see your profile"}),
        "not_signed_in");
    auto* retry = ui_glue::pill_button("Retry", "suggested-action");
    // The description is left empty; render_profile writes the failure text into it.
    auto* failed = ui_glue::status_page(
        {.icon = "dialog-error-symbolic", .title = "Couldn't read your settings", .child = retry});
    gtk_stack_add_named(stack, failed, "failed");
    gtk_stack_add_named(stack,
        ui_glue::status_page({.icon = "network-offline-symbolic",
            .title = "Could not reach quendry",
            .description = "Check your connection and try again."}),
        "offline");
    // Loading is shown until a render picks another child.
    gtk_stack_set_visible_child_name(stack, "loading");

    auto* toolbar = ADW_TOOLBAR_VIEW(adw_toolbar_view_new());
    adw_toolbar_view_add_top_bar(toolbar, adw_header_bar_new());
    adw_toolbar_view_set_content(toolbar, GTK_WIDGET(stack));
    w.toolbar = Ref<AdwToolbarView>::sink(toolbar);
    w.stack = retain(stack);
    // failed and retry are kept so the controller can set the failure text and connect the Retry
    // button.
    w.failed = retain(ADW_STATUS_PAGE(failed));
    w.retry = retain(GTK_BUTTON(retry));
    return w;
}

} // namespace

SettingsPage build_page()
{
    SettingsPage s;
    s.desktop.keep_running = retain(ui_glue::switch_row("Keep Quendry running", KEEP_RUNNING_SUBTITLE));
    s.desktop.notifications = retain(ui_glue::switch_row("Notifications", NOTIFICATIONS_SUBTITLE));
    s.desktop.launch_at_login = retain(ui_glue::switch_row("Launch at login", LAUNCH_AT_LOGIN_SUBTITLE));
    // Account.
    auto* account = group("Account");
    s.profile_row = retain(ui_glue::go_next_row("Profile"));
    s.ai_processing = retain(ui_glue::switch_row("AI processing", AI_PROCESSING_SUBTITLE));
    s.sign_out = retain(destructive_row("Sign out", "destructive-action"));
    s.delete_account = retain(destructive_row("Delete account…", "destructive-action"));
    add(account, s.profile_row.get());
    add(account, s.ai_processing.get());
    add(account, s.sign_out.get());
    add(account, s.delete_account.get());

    // Desktop.
    auto* desktop = group("Desktop");
    add(desktop, s.desktop.keep_running.get());
    add(desktop, s.desktop.notifications.get());
    add(desktop, s.desktop.launch_at_login.get());

    // Privacy.
    auto* privacy = group("Privacy");
    s.analytics = retain(ui_glue::switch_row("Share anonymous app activity", ANALYTICS_SUBTITLE));
    s.local_sources_row = retain(ui_glue::go_next_row("Local sources"));
    s.local_data_row = retain(ui_glue::go_next_row("Local data and agents"));
    s.remove_data = retain(destructive_row("Remove data and credentials from this computer…", "destructive-action"));
    gtk_widget_set_visible(GTK_WIDGET(s.remove_data.get()), FALSE);
    add(privacy, s.analytics.get());
    add(privacy, s.local_sources_row.get());
    add(privacy, s.local_data_row.get());
    add(privacy, s.remove_data.get());

    // Status.
    auto* status = group("Status", "As of when this page was opened.");
    s.status.this_device = retain(status_row("This device"));
    s.status.keyring = retain(status_row("Keyring"));
    s.status.last_refresh = retain(status_row("Last refresh"));
    s.status.other_devices = retain(status_row("Other devices"));
    for (auto* row :
        {s.status.this_device.get(), s.status.keyring.get(), s.status.last_refresh.get(), s.status.other_devices.get()})
        add(status, row);

    auto* prefs = ADW_PREFERENCES_PAGE(adw_preferences_page_new());
    for (auto* g : {account, desktop, privacy, status})
        adw_preferences_page_add(prefs, g);
    // Only the main page gets the header with the app menu.
    auto* main_toolbar = toolbar_around(GTK_WIDGET(prefs), header_with_menu());

    // The navigation tree.
    s.nav.main = retain(navigation_page(GTK_WIDGET(main_toolbar), "Settings", "settings-main"));
    auto* view = ADW_NAVIGATION_VIEW(adw_navigation_view_new());
    adw_navigation_view_add(view, s.nav.main.get());
    s.nav.view = retain(view);
    // The returned page wraps the whole navigation view, so subpage pushes happen inside it.
    s.page = Ref<AdwNavigationPage>::sink(navigation_page(GTK_WIDGET(view), "Settings", "settings-page"));
    return s;
}

namespace {

// A subpage's widgets and its navigation page, built once.
template <typename Widgets, typename Build>
bool build_subpage(Ref<AdwNavigationPage>& nav_page, Widgets& widgets, Build build, const char* title, const char* tag)
{
    // An existing navigation page means the subpage was built. Returning false leaves its widgets
    // untouched, so a second call changes nothing.
    if (nav_page) return false;
    // Widgets come first because the navigation page wraps their toolbar.
    widgets = build();
    nav_page = Ref<AdwNavigationPage>::sink(navigation_page(GTK_WIDGET(widgets.toolbar.get()), title, tag));
    // True only on the building call, so a caller can wire the subpage's controller once.
    return true;
}

} // namespace

bool build_local_data_page(SettingsPage& page)
{
    return build_subpage(
        page.nav.local_data, page.local_data, build_local_data_group, "Local data and agents", "settings-local-data");
}

bool build_agent_page(SettingsPage& page)
{
    return build_subpage(page.nav.agent, page.agent, build_agent_widgets, "Connect an agent", "settings-agent");
}

bool build_profile_page(SettingsPage& page)
{
    return build_subpage(page.nav.profile, page.profile, build_profile_section, "Profile", "settings-profile");
}

void push_subpage(const SettingsNav& nav, AdwNavigationPage* page)
{
    // A null page is ignored, and the visible page is not pushed again, so repeated requests while
    // it shows do nothing.
    if (!page || adw_navigation_view_get_visible_page(nav.view.get()) == page) return;
    adw_navigation_view_push(nav.view.get(), page);
}

void show_local_sources_page(SettingsNav& nav, GtkWidget* content)
{
    if (!content) return;
    // Only the first content is kept; later calls push the cached page and ignore their content
    // argument.
    if (!nav.local_sources) {
        // A navigation page given as content is used directly. Any other widget is wrapped in a
        // new page with the Local sources title and tag.
        if (ADW_IS_NAVIGATION_PAGE(content)) {
            nav.local_sources = Ref<AdwNavigationPage>::retain(ADW_NAVIGATION_PAGE(content));
        } else {
            nav.local_sources
                = Ref<AdwNavigationPage>::sink(navigation_page(content, "Local sources", "settings-local-sources"));
        }
    }
    push_subpage(nav, nav.local_sources.get());
}

bool main_page_visible(const SettingsNav& nav)
{
    auto* visible = adw_navigation_view_get_visible_page(nav.view.get());
    // A null visible page reports false even when main is also null.
    return visible && visible == nav.main.get();
}

void render_status(const StatusRows& rows, const page::settings::StatusTexts& texts)
{
    // Each text becomes the subtitle of the status row with the same name.
    adw_action_row_set_subtitle(rows.this_device.get(), texts.this_device.c_str());
    adw_action_row_set_subtitle(rows.keyring.get(), texts.keyring.c_str());
    adw_action_row_set_subtitle(rows.last_refresh.get(), texts.last_refresh.c_str());
    adw_action_row_set_subtitle(rows.other_devices.get(), texts.other_devices.c_str());
}

} // namespace quendry::window::settings
