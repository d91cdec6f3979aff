/*
 * Drives the real main window through WindowTest. Each test opens the window on the test display
 * and acts on it through window actions, emitted signals, or real keys and clicks sent with
 * xdotool. It then reads the outcome back from the window handles, the page slots and the saved
 * navigation file. The handles expose the current page id, the two sidebar lists, the split view
 * and the application hold, so assertions compare ids and row indexes. Several tests clear the
 * saved record and delete navigation.json first, so that only the step under test can write the
 * file again.
 */
#include "window_fixture.hpp"

#include "core/weak.hpp"
#include "window/chat/view.hpp"
#include "window/chat/window_entry.hpp"
#include "window/destination.hpp"
#include "window/page_table.hpp"
#include "window/ui_glue/hold.hpp"
#include "window/ui_glue/shutdown.hpp"
#include "window/ui_glue/window_signals.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <span>

using namespace quendry;
using test::WindowTest;

namespace {

// Collects each row's title in order. gtk_list_box_get_row_at_index returns null past the last
// row, which ends the loop, and every row is cast as a preferences row.
std::vector<std::string> row_titles(GtkListBox* list)
{
    std::vector<std::string> titles;
    for (int i = 0; auto* row = gtk_list_box_get_row_at_index(list, i); ++i) {
        titles.emplace_back(adw_preferences_row_get_title(ADW_PREFERENCES_ROW(row)));
    }
    return titles;
}

// Counts navigation.json being renamed into place, one per write.
class WriteCounter {
public:
    // Creates dir first so that the watch has a directory to attach to. IN_MOVED_TO reports only
    // files moved into the directory, which is how a rename into place shows up.
    explicit WriteCounter(const std::filesystem::path& dir)
    {
        std::filesystem::create_directories(dir);
        fd_ = inotify_init1(IN_NONBLOCK);
        inotify_add_watch(fd_, dir.c_str(), IN_MOVED_TO);
    }
    ~WriteCounter() { close(fd_); }
    // Reads all queued events without blocking and adds each matching rename to a running total,
    // so the value counts everything since construction. With IN_NONBLOCK, read returns -1 once
    // the queue is empty, which ends the loop.
    int count()
    {
        // Aligned for inotify_event so that each cast below reads a whole, properly aligned event
        // header.
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + n;) {
                auto* event = reinterpret_cast<inotify_event*>(at);
                if (event->len > 0 && std::string_view(event->name) == "navigation.json") ++count_;
                // Each record is the fixed header followed by len bytes of padded name. len is
                // zero for events on the watched directory itself, which carry no name.
                at += sizeof(inotify_event) + event->len;
            }
        }
        return count_;
    }

private:
    int fd_ = -1;
    int count_ = 0;
};

} // namespace

// At 1024 by 600, the sidebar holds eight primary rows and two utility rows, and the split view is
// expanded. Today is both the content and the selected row, nothing in the utility list is
// selected, and the window's minimum size is 360 by 300.
TEST_F(WindowTest, WideWindowShowsEightPlusTwoRowsAndOpensOnToday)
{
    open(1024, 600);
    auto h = handles();
    EXPECT_EQ(row_titles(h->primary_list.get()),
        (std::vector<std::string> {"Today", "Understory", "Calendar", "People", "Places", "Metric", "Money", "Ask"}));
    EXPECT_EQ(row_titles(h->utility_list.get()), (std::vector<std::string> {"Sources", "Settings"}));
    EXPECT_STREQ(gtk_widget_get_name(GTK_WIDGET(h->primary_list.get())), "sidebar-primary-list");
    EXPECT_STREQ(gtk_widget_get_name(GTK_WIDGET(h->utility_list.get())), "sidebar-utility-list");
    EXPECT_FALSE(adw_navigation_split_view_get_collapsed(h->split_view.get()));
    EXPECT_EQ(adw_navigation_split_view_get_content(h->split_view.get()), page("today"));
    EXPECT_EQ(selected_index(h->primary_list.get()), 0);
    EXPECT_EQ(selected_index(h->utility_list.get()), -1);
    EXPECT_EQ(*h->current, "today");
    EXPECT_STREQ(gtk_window_get_title(window_), "Quendry");
    int min_width = 0, min_height = 0;
    g_object_get(window_, "width-request", &min_width, "height-request", &min_height, nullptr);
    EXPECT_EQ(min_width, 360);
    EXPECT_EQ(min_height, 300);
    EXPECT_FALSE(test::save_screenshot(GTK_WIDGET(window_), "window-wide").empty());
}

// The split view collapses at 800 pixels and expands again at 801. While collapsed, navigating
// keeps the content shown and show-sidebar turns show-content off.
TEST_F(WindowTest, CollapsesAtEightHundredPixelsNotAtEightHundredOne)
{
    open(801, 600);
    auto split = handles()->split_view.get();
    EXPECT_FALSE(adw_navigation_split_view_get_collapsed(split));
    test::save_screenshot(GTK_WIDGET(window_), "window-801");
    resize(800, 600);
    EXPECT_TRUE(adw_navigation_split_view_get_collapsed(split));
    // The page the person was reading stays in view.
    EXPECT_TRUE(adw_navigation_split_view_get_show_content(split));
    test::save_screenshot(GTK_WIDGET(window_), "window-800");

    // Collapsed: a navigation shows the page, show-sidebar goes back.
    EXPECT_TRUE(activate("win.nav-money"));
    EXPECT_TRUE(test::wait_for_frame(GTK_WIDGET(window_)));
    EXPECT_TRUE(adw_navigation_split_view_get_show_content(split));
    EXPECT_TRUE(activate("win.show-sidebar"));
    EXPECT_TRUE(test::wait_for_frame(GTK_WIDGET(window_)));
    EXPECT_FALSE(adw_navigation_split_view_get_show_content(split));
    test::save_screenshot(GTK_WIDGET(window_), "window-800-sidebar");

    resize(801, 600);
    EXPECT_FALSE(adw_navigation_split_view_get_collapsed(split));
}

// Narrowing the window to 760 collapses the split view and keeps Today as its content. Back at
// 1024, the Settings row must lie inside the window once it is focused, which shows that the
// sidebar scrolls to reach it.
TEST_F(WindowTest, TodayStaysShownWhenTheWindowNarrowsAndTheSidebarScrolls)
{
    open(1024, 600);
    auto h = handles();
    EXPECT_FALSE(test::save_screenshot(GTK_WIDGET(window_), "window-today-1024").empty());
    resize(760, 600);
    EXPECT_TRUE(test::wait_for_frame(GTK_WIDGET(window_)));
    EXPECT_TRUE(adw_navigation_split_view_get_collapsed(h->split_view.get()));
    EXPECT_TRUE(adw_navigation_split_view_get_show_content(h->split_view.get()));
    EXPECT_EQ(adw_navigation_split_view_get_content(h->split_view.get()), page("today"));
    EXPECT_FALSE(test::save_screenshot(GTK_WIDGET(window_), "window-today-760").empty());

    // Ten rows at 600 pixels: the list scrolls, so Settings can be reached.
    resize(1024, 600);
    EXPECT_TRUE(test::wait_for_frame(GTK_WIDGET(window_)));
    auto* scrolled = gtk_widget_get_ancestor(GTK_WIDGET(h->utility_list.get()), GTK_TYPE_SCROLLED_WINDOW);
    ASSERT_NE(scrolled, nullptr);
    auto* settings = gtk_list_box_get_row_at_index(h->utility_list.get(), 1);
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(gtk_widget_grab_focus(GTK_WIDGET(settings)));
    EXPECT_TRUE(test::wait_for_frame(GTK_WIDGET(window_)));
    graphene_rect_t bounds {};
    ASSERT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(settings), GTK_WIDGET(window_), &bounds));
    // The bottom edge of the row, in window coordinates, must not go past the window's height.
    EXPECT_LE(bounds.origin.y + bounds.size.height, gtk_widget_get_height(GTK_WIDGET(window_)));
    EXPECT_FALSE(test::save_screenshot(GTK_WIDGET(window_), "window-sidebar-600").empty());
}

// On an expanded split view, show-sidebar leaves show-content as it was and does not collapse the
// view.
TEST_F(WindowTest, ShowSidebarOnAWideWindowChangesNothing)
{
    open();
    auto split = handles()->split_view.get();
    gboolean before = adw_navigation_split_view_get_show_content(split);
    EXPECT_TRUE(activate("win.show-sidebar"));
    EXPECT_EQ(adw_navigation_split_view_get_show_content(split), before);
    EXPECT_FALSE(adw_navigation_split_view_get_collapsed(split));
}

// Alt and digit shortcuts sent as real keys. alt+8 selects the first utility row, sources, and
// clears the primary list. alt+5 shows map at primary index 4, and alt+0 shows chat at index 7.
// The ids map and chat differ from the row titles Places and Ask.
TEST_F(WindowTest, AcceleratorsMoveTheSelectionBetweenTheLists)
{
    open();
    auto h = handles();
    press("alt+8");
    EXPECT_EQ(*h->current, "sources");
    EXPECT_EQ(selected_index(h->utility_list.get()), 0);
    EXPECT_EQ(selected_index(h->primary_list.get()), -1);

    press("alt+5");
    EXPECT_EQ(*h->current, "map");
    EXPECT_EQ(adw_navigation_split_view_get_content(h->split_view.get()), page("map"));
    EXPECT_EQ(selected_index(h->primary_list.get()), 4);
    EXPECT_EQ(selected_index(h->utility_list.get()), -1);

    press("alt+0");
    EXPECT_EQ(*h->current, "chat");
    EXPECT_EQ(selected_index(h->primary_list.get()), 7);
    test::save_screenshot(GTK_WIDGET(window_), "window-ask-selected");
}

// Emitting row-activated directly bypasses the pointer. Activating index 1 of the utility list
// shows settings and clears the primary selection.
TEST_F(WindowTest, ClickingARowNavigates)
{
    open();
    auto h = handles();
    auto* row = gtk_list_box_get_row_at_index(h->utility_list.get(), 1);
    g_signal_emit_by_name(h->utility_list.get(), "row-activated", row);
    EXPECT_EQ(*h->current, "settings");
    EXPECT_EQ(adw_navigation_split_view_get_content(h->split_view.get()), page("settings"));
    EXPECT_EQ(selected_index(h->primary_list.get()), -1);
}

// A keyboard user moves through both sidebar lists with Tab and the arrow
// keys, from several pages, without pressing Enter: after every key one row
// is highlighted across the two lists, the shown page's, while the focus
// ring goes where the keys take it. Enter opens the row in focus.
TEST_F(WindowTest, KeyboardWalkThroughTheSidebarKeepsTheHighlightOnTheShownPage)
{
    open(1024, 600);
    auto h = handles();
    GtkListBox* lists[] = {h->primary_list.get(), h->utility_list.get()};
    // Destinations in list order, which must match each list's rows index for index so that a
    // Place can be mapped back to an id.
    std::span<const window::Destination* const> rows[]
        = {window::primary_destinations(), window::utility_destinations()};
    using Place = std::pair<int, int>; // list, row
    // Finds the list and row of a page id. An id in neither list gives -1, -1, which no
    // highlighted Place can equal.
    auto place_of = [&](std::string_view id) {
        for (int l = 0; l < 2; ++l) {
            for (std::size_t r = 0; r < rows[l].size(); ++r) {
                if (rows[l][r]->id == id) return Place {l, static_cast<int>(r)};
            }
        }
        return Place {-1, -1};
    };
    // Every selected row of both lists, in list order; after each key exactly one is expected, the
    // row of the page being shown.
    auto highlighted = [&] {
        std::vector<Place> out;
        for (int l = 0; l < 2; ++l) {
            GList* selected = gtk_list_box_get_selected_rows(lists[l]);
            for (GList* item = selected; item; item = item->next)
                out.emplace_back(l, gtk_list_box_row_get_index(GTK_LIST_BOX_ROW(item->data)));
            g_list_free(selected);
        }
        return out;
    };
    // The row holding the keyboard focus, found as the focused widget's nearest row ancestor. A
    // row is returned only when it belongs to one of the two sidebar lists.
    auto focused = [&]() -> std::optional<Place> {
        GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(window_));
        auto* row = focus ? gtk_widget_get_ancestor(focus, GTK_TYPE_LIST_BOX_ROW) : nullptr;
        for (int l = 0; row && l < 2; ++l) {
            if (gtk_widget_get_parent(row) == GTK_WIDGET(lists[l]))
                return Place {l, gtk_list_box_row_get_index(GTK_LIST_BOX_ROW(row))};
        }
        return std::nullopt;
    };
    std::set<Place> visited;
    // Sends the keys, records where the focus landed, and checks that the highlight is still only
    // the current page's row. The failure message names the keys, the page and the focused place.
    auto key = [&](const char* keys, const std::string& from) {
        press(keys);
        auto where = focused();
        if (where) visited.insert(*where);
        EXPECT_EQ(highlighted(), std::vector<Place> {place_of(*h->current)})
            << keys << " from " << from << ", focus on row " << (where ? where->second : -1) << " of list "
            << (where ? where->first : -1);
    };

    // One start is expected to show twin, and the last one leaves settings shown, which the checks
    // after the loop depend on.
    for (const char* start : {"alt+2", "alt+8", "alt+0", "alt+9"}) {
        press(start);
        const std::string shown = *h->current;
        // Into the sidebar the way a keyboard user gets there; Ctrl+Tab
        // leaves a text view too, where Tab would be typed.
        for (int i = 0; i < 60 && !focused(); ++i)
            key("ctrl+Tab", shown);
        ASSERT_TRUE(focused()) << "Ctrl+Tab never reached the sidebar from " << shown;
        // Ctrl+Space unselects the row in focus when it is selected (it
        // opens any other row, as Enter does): here the shown page's own.
        if (shown == "twin") {
            for (const char* keys : {"Home", "Down", "ctrl+space"})
                key(keys, shown);
        }
        // Tab steps from row to row, and from the last of one list into the
        // other.
        for (const char* keys : {"Home", "Down", "Down", "End", "Up", "Tab", "Tab", "Down", "Home", "End", "Up",
                 "shift+Tab", "shift+Tab", "Up", "Home", "Down"})
            key(keys, shown);
        // Home, End, the arrow keys and Tab only move the focus; a page change at this point is a
        // failure.
        EXPECT_EQ(*h->current, shown) << "keys alone moved the page";
        EXPECT_EQ(adw_navigation_split_view_get_content(h->split_view.get()), page(shown));
    }
    // The focus went over rows of both lists.
    EXPECT_TRUE(std::ranges::any_of(visited, [](const Place& p) { return p.first == 0; }));
    EXPECT_TRUE(std::ranges::any_of(visited, [](const Place& p) { return p.first == 1; }));
    // The loop ended on settings, and the focus is on some other row, so the Enter press below
    // must change the page.
    EXPECT_EQ(*h->current, "settings");
    EXPECT_NE(focused(), place_of("settings"));
    shot("sidebar-keyboard-walk");

    // Enter opens the row in focus, and the highlight goes with it.
    auto target = focused();
    ASSERT_TRUE(target);
    press("Return");
    // Enter opens the focused row's page, and the highlight moves to that row alone.
    EXPECT_EQ(*h->current, rows[target->first][static_cast<std::size_t>(target->second)]->id);
    EXPECT_EQ(highlighted(), std::vector<Place> {*target});
    shot("sidebar-keyboard-enter");

    // A click on a row of the other list opens its page the same way.
    const Place clicked = target->first == 0 ? place_of("sources") : place_of("people");
    auto* row = GTK_WIDGET(gtk_list_box_get_row_at_index(lists[clicked.first], clicked.second));
    // A point 20 by 10 pixels in from the row's top-left corner. It is converted to window
    // coordinates and then shifted by the surface transform to cover the decoration frame, because
    // xdotool positions the pointer relative to the X window.
    const graphene_point_t inside {20, 10};
    graphene_point_t at;
    ASSERT_TRUE(gtk_widget_compute_point(row, GTK_WIDGET(window_), &inside, &at));
    double surface_x = 0, surface_y = 0;
    gtk_native_get_surface_transform(GTK_NATIVE(window_), &surface_x, &surface_y);
    xdotool("mousemove --window " + xid() + " " + std::to_string(static_cast<int>(at.x + surface_x)) + " "
        + std::to_string(static_cast<int>(at.y + surface_y)));
    // Button 1, the primary button, is clicked at the pointer's current position.
    xdotool("click 1");
    EXPECT_EQ(*h->current, rows[clicked.first][static_cast<std::size_t>(clicked.second)]->id);
    EXPECT_EQ(highlighted(), std::vector<Place> {clicked});
}

// A saved file naming money opens the window on money, selected at primary index 6. The calendar
// canvas entry is parsed as well but is not checked here.
TEST_F(WindowTest, NavigationFileNamingMoneyOpensMoney)
{
    std::filesystem::create_directories(state_dir());
    test::write_file(state_dir() / "navigation.json", R"({"destination": "money", "canvases": {"calendar": "week"}})");
    open();
    auto h = handles();
    EXPECT_EQ(*h->current, "money");
    EXPECT_EQ(adw_navigation_split_view_get_content(h->split_view.get()), page("money"));
    EXPECT_EQ(selected_index(h->primary_list.get()), 6);
}

// The first frame pays only for what it shows: a page that works while
// hidden is built with the window, any other the first time it is needed,
// with the canvas saved in an earlier run, and saving keeps the saved canvas
// of a page that was never built.
TEST_F(WindowTest, PagesNotShownAreBuiltOnFirstNeedWithTheirSavedCanvas)
{
    std::filesystem::create_directories(state_dir());
    test::write_file(state_dir() / "navigation.json",
        R"({"destination": "today", "canvases": {"money": "spending", "people": "patterns"}})");
    open();
    auto h = handles();
    // Right after open, the only built slots are the pages marked built_with_window plus today,
    // the page being shown; every other page is still unbuilt.
    for (const auto& row : window::page_table()) {
        bool built = window::built_slot(*h->pages, row.id) != nullptr;
        EXPECT_EQ(built, row.built_with_window || row.id == "today") << row.id;
    }
    ASSERT_EQ(window::built_slot(*h->pages, "money"), nullptr);

    // Navigating builds money on demand and starts it, and its canvas stack opens on spending, as
    // the file saved.
    EXPECT_TRUE(activate("win.nav-money"));
    const auto* money = window::built_slot(*h->pages, "money");
    ASSERT_NE(money, nullptr);
    EXPECT_TRUE(money->started);
    EXPECT_EQ(adw_navigation_split_view_get_content(h->split_view.get()), money->page.get());
    auto* tabs = window::page_row("money")->canvas_stack(*money);
    EXPECT_STREQ(adw_view_stack_get_visible_child_name(tabs), "spending");

    // After switching money's canvas and then leaving, the file must hold the new canvas for
    // money. It must also keep people's canvas from the earlier file, even though people was never
    // built.
    adw_view_stack_set_visible_child_name(tabs, "recurring");
    EXPECT_TRUE(activate("win.nav-map"));
    EXPECT_TRUE(test::wait_for_frame(GTK_WIDGET(window_)));
    EXPECT_EQ(window::built_slot(*h->pages, "people"), nullptr);
    auto saved = storage::load_navigation_file(state_dir());
    EXPECT_EQ(saved.destination, "map");
    EXPECT_EQ(saved.canvases["money"], "recurring");
    EXPECT_EQ(saved.canvases["people"], "patterns");
}

TEST_F(WindowTest, EachPageSwitchWritesTheFileOnce)
{
    // Constructed before open so that the watch sees every write the window makes.
    WriteCounter writes(state_dir());
    open();
    EXPECT_TRUE(test::wait_for_frame(GTK_WIDGET(window_)));
    // Opening writes nothing. A switch to money writes once, navigating to money again writes
    // nothing, and people adds one more write.
    EXPECT_EQ(writes.count(), 0);
    EXPECT_TRUE(activate("win.nav-money"));
    EXPECT_TRUE(test::wait_for_frame(GTK_WIDGET(window_)));
    EXPECT_EQ(writes.count(), 1);
    EXPECT_TRUE(activate("win.nav-money"));
    EXPECT_TRUE(test::wait_for_frame(GTK_WIDGET(window_)));
    EXPECT_EQ(writes.count(), 1);
    EXPECT_TRUE(activate("win.nav-people"));
    EXPECT_TRUE(test::wait_for_frame(GTK_WIDGET(window_)));
    EXPECT_EQ(writes.count(), 2);
    EXPECT_EQ(storage::load_navigation_file(state_dir()).destination, "people");
}

// Returns to calendar without a page change and deletes the file, then emits shutdown with an
// observer that records each step. The navigation file must exist by the understory step, and the
// hold must still be held at the resident step. The hold must be released once shutdown returns.
TEST_F(WindowTest, QuittingWritesNavigationFirstAndReleasesTheHoldLast)
{
    open();
    auto h = handles();
    EXPECT_TRUE(activate("win.nav-calendar"));
    std::filesystem::remove(state_dir() / "navigation.json");
    // Shown again without a page change: only the shutdown can write it.
    *h->saved_record = {};
    *h->hold = window::ui_glue::application_hold(G_APPLICATION(app_.get()));

    std::vector<std::string> order;
    bool written_before_controllers = false;
    bool held_until_resident = false;
    window::ui_glue::set_shutdown_observer([&](window::ui_glue::ShutdownStep step) {
        order.emplace_back(window::ui_glue::shutdown_step_name(step));
        if (step == window::ui_glue::ShutdownStep::Understory) {
            written_before_controllers = std::filesystem::exists(state_dir() / "navigation.json");
        }
        // resident is the last step in the expected order, so the hold being set at that step
        // shows that it is released only at or after it.
        if (step == window::ui_glue::ShutdownStep::Resident) held_until_resident = *h->hold != nullptr;
    });
    g_signal_emit_by_name(app_.get(), "shutdown");
    // Clearing the observer ensures the lambda, which captures locals by reference, is not called
    // after the test ends.
    window::ui_glue::set_shutdown_observer({});

    EXPECT_EQ(order,
        (std::vector<std::string> {"navigation", "understory", "metric", "sources", "money", "calendar", "localsource",
            "people", "places", "chat", "privacy", "resident"}));
    EXPECT_TRUE(written_before_controllers);
    EXPECT_TRUE(held_until_resident);
    EXPECT_EQ(*h->hold, nullptr);
    EXPECT_EQ(storage::load_navigation_file(state_dir()).destination, "calendar");
}

// Destroying the main window must write navigation again, naming data, the page opened just
// before. The file was deleted and the saved record cleared first, so only the destroy can have
// written it.
TEST_F(WindowTest, RemovingTheMainWindowSavesNavigation)
{
    open();
    EXPECT_TRUE(activate("win.nav-data"));
    std::filesystem::remove(state_dir() / "navigation.json");
    *handles()->saved_record = {};
    gtk_window_destroy(window_);
    test::drain_pending();
    EXPECT_EQ(storage::load_navigation_file(state_dir()).destination, "data");
}

// Two activations of the application leave one window, so the second must present the existing
// window and not build another. The first wait allows up to ten seconds for the window to be built
// and mapped.
TEST_F(WindowTest, SecondActivationPresentsTheExistingWindow)
{
    auto first_window = [&]() -> GtkWidget* {
        GList* windows = gtk_application_get_windows(GTK_APPLICATION(app_.get()));
        return windows ? GTK_WIDGET(windows->data) : nullptr;
    };
    g_application_activate(G_APPLICATION(app_.get()));
    ASSERT_TRUE(test::run_until([&] { return first_window() && gtk_widget_get_mapped(first_window()); }, 10000));
    g_application_activate(G_APPLICATION(app_.get()));
    EXPECT_TRUE(test::wait_for_frame(first_window()));
    EXPECT_EQ(g_list_length(gtk_application_get_windows(GTK_APPLICATION(app_.get()))), 1u);
}

// Counting actions added under the refresh names replace the window's actions with those names. F5
// on today and Ctrl+R on money each reach the visible page's action. refresh-page on chat and on
// settings reaches none of the three, so the total stays at two.
TEST_F(WindowTest, RefreshPageReachesTheVisiblePagesAction)
{
    open();
    // A page adds its actions as it is built; built first, Money's own
    // actions give way to the counting ones.
    ASSERT_NE(page("money"), nullptr);
    int money = 0, money_sheet = 0, today = 0;
    // Each action counts its own activations. The window's action map takes its own reference, so
    // the local one is released straight away.
    auto add = [&](const char* name, int& counter) {
        auto* action = g_simple_action_new(name, nullptr);
        core::gobj::connect<void(GSimpleAction*, GVariant*)>(
            action, "activate", [&counter](GSimpleAction*, GVariant*) { ++counter; });
        g_action_map_add_action(G_ACTION_MAP(window_), G_ACTION(action));
        g_object_unref(action);
    };
    add("refresh-money", money);
    add("refresh-money-sheet", money_sheet);
    add("refresh", today);

    press("F5");
    EXPECT_EQ(today, 1);
    EXPECT_TRUE(activate("win.nav-money"));
    press("ctrl+r");
    EXPECT_EQ(money, 1);
    EXPECT_EQ(money_sheet, 0);
    EXPECT_TRUE(activate("win.nav-chat"));
    EXPECT_TRUE(activate("win.refresh-page"));
    EXPECT_TRUE(activate("win.nav-settings"));
    EXPECT_TRUE(activate("win.refresh-page"));
    EXPECT_EQ(money + money_sheet + today, 2);
}

// The test display has no window manager; this does its one part that
// matters here: granting or ending full screen by setting the window's
// _NET_WM_STATE, which GDK reads back as the window's state.
void window_manager_sets_fullscreen(GtkWindow* window, bool on)
{
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
    Display* display = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
    Window xid = gdk_x11_surface_get_xid(surface);
    Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    // Replacing the property with the single fullscreen atom grants full screen, and replacing it
    // with an empty list ends it.
    if (on) {
        XChangeProperty(
            display, xid, state, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&fullscreen), 1);
    } else {
        XChangeProperty(display, xid, state, XA_ATOM, 32, PropModeReplace, nullptr, 0);
    }
    // Flushed so that the server has the change before the wait for GDK to report it as the
    // window's state.
    XFlush(display);
    EXPECT_TRUE(test::run_until([&] { return bool(gtk_window_is_fullscreen(window)) == on; }));
    EXPECT_TRUE(test::wait_for_frame(GTK_WIDGET(window)));
}

// F11 changes the fullscreen action's boolean state straight away, while the window follows only
// once window_manager_sets_fullscreen applies the change. After the second press the widget is
// back to 1024 by 600. A change made through the property alone also updates the action's state.
TEST_F(WindowTest, FullScreenTwiceRestoresTheWindow)
{
    open(1024, 600);
    GAction* action = g_action_map_lookup_action(G_ACTION_MAP(window_), "fullscreen");
    ASSERT_NE(action, nullptr);
    // g_action_get_state returns a new reference, which is released after the boolean is read.
    auto state = [&] {
        GVariant* value = g_action_get_state(action);
        bool on = g_variant_get_boolean(value);
        g_variant_unref(value);
        return on;
    };
    EXPECT_FALSE(state());
    press("F11");
    EXPECT_TRUE(state());
    window_manager_sets_fullscreen(window_, state());
    EXPECT_TRUE(gtk_window_is_fullscreen(window_));
    press("F11");
    EXPECT_FALSE(state());
    window_manager_sets_fullscreen(window_, state());
    EXPECT_FALSE(gtk_window_is_fullscreen(window_));
    EXPECT_FALSE(state());
    EXPECT_EQ(gtk_widget_get_width(GTK_WIDGET(window_)), 1024);
    EXPECT_EQ(gtk_widget_get_height(GTK_WIDGET(window_)), 600);

    // A change the window manager makes alone is followed too.
    window_manager_sets_fullscreen(window_, true);
    EXPECT_TRUE(state());
    window_manager_sets_fullscreen(window_, false);
    EXPECT_FALSE(state());
}

// The upgrade succeeds while the object is alive. Once the scope drops the only reference, a
// second upgrade fails and must log exactly one debug-level line in the weak-reference domain
// naming the capture.
TEST(WeakCapture, AFailedUpgradeLogsOneDebugLineNamingTheCapture)
{
    core::gobj::WeakRef<GObject> weak;
    {
        auto object = core::gobj::Ref<GObject>::adopt(G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr)));
        weak = core::gobj::WeakRef<GObject>(object.get());
        EXPECT_TRUE(core::upgrade_or_log(weak, "split_view"));
    }
    std::vector<std::string> lines;
    // Installed only after the successful upgrade, so that any log lines it produced are not
    // collected; the handler is removed again before the lines are compared.
    guint handler = g_log_set_handler(
        core::WEAK_LOG_DOMAIN, G_LOG_LEVEL_MASK,
        [](const char*, GLogLevelFlags level, const char* message, gpointer data) {
            EXPECT_EQ(level & G_LOG_LEVEL_MASK, G_LOG_LEVEL_DEBUG);
            static_cast<std::vector<std::string>*>(data)->emplace_back(message);
        },
        &lines);
    EXPECT_FALSE(core::upgrade_or_log(weak, "split_view"));
    g_log_remove_handler(core::WEAK_LOG_DOMAIN, handler);
    EXPECT_EQ(lines, (std::vector<std::string> {"Failed to upgrade `split_view`"}));
}

// Three close requests in turn. With background running kept and explained, the window only hides
// and a hold exists. With all preferences cleared, closing shows an alert dialog and keeps the
// window. With background running off but explained, the window is removed and the hold is
// released.
TEST_F(WindowTest, CloseRequestFollowsTheBackgroundChoice)
{
    open();
    auto prefs = handles()->context->desktop_prefs;
    auto mapped = [&] { return gtk_widget_get_mapped(GTK_WIDGET(window_)); };

    *prefs = {.keep_running = true, .background_explained = true, .background_notice_shown = true};
    gtk_window_close(window_);
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(window_)));
    EXPECT_NE(*handles()->hold, nullptr);

    gtk_window_present(window_);
    ASSERT_TRUE(test::run_until(mapped));
    *prefs = {};
    gtk_window_close(window_);
    auto* dialog = adw_application_window_get_visible_dialog(ADW_APPLICATION_WINDOW(window_));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(ADW_IS_ALERT_DIALOG(dialog));
    EXPECT_EQ(g_list_length(gtk_application_get_windows(GTK_APPLICATION(app_.get()))), 1u);
    adw_dialog_force_close(dialog);

    // Background running off with the question answered: the window closes
    // and the hold taken above goes with it.
    prefs->background_explained = true;
    // A copy of the shared hold pointer, so that it can still be read after the window and its
    // handles are gone.
    auto hold = handles()->hold;
    gtk_window_close(window_);
    EXPECT_TRUE(test::run_until([&] { return gtk_application_get_windows(GTK_APPLICATION(app_.get())) == nullptr; }));
    EXPECT_EQ(gtk_application_get_windows(GTK_APPLICATION(app_.get())), nullptr);
    EXPECT_EQ(*hold, nullptr);
    // The window has been destroyed, so nothing may use window_ after this point.
    window_ = nullptr;
}

// Two pointer moves report nothing, the click reports once and a key press once more, and the
// first report's timestamp is above zero.
TEST_F(WindowTest, ClicksAndKeysCountAsActivityPointerMotionDoesNot)
{
    open();
    std::vector<gint64> reports;
    window::ui_glue::connect_event_user_activity(window_, [&](gint64 at) { reports.push_back(at); });
    xdotool("mousemove --window " + xid() + " 600 300");
    xdotool("mousemove --window " + xid() + " 650 320");
    EXPECT_TRUE(reports.empty());
    xdotool("click 1");
    EXPECT_EQ(reports.size(), 1u);
    press("a");
    EXPECT_EQ(reports.size(), 2u);
    EXPECT_GT(reports.front(), 0);
}

// Built without open so that the connections are made before the first map. Mapping sets shown and
// runs the refresh once, and hiding clears shown.
TEST_F(WindowTest, MapAndUnmapKeepTheShownFlag)
{
    auto built = window::build_main_window(app_.get(), state_dir());
    window_ = GTK_WINDOW(built.get());
    auto shown = std::make_shared<bool>(false);
    int refreshes = 0;
    window::ui_glue::connect_map_resident(window_, shown, [&] { ++refreshes; });
    window::ui_glue::connect_unmap_resident(window_, shown);
    test::show_at_size(window_, 1024, 600);
    EXPECT_TRUE(*shown);
    EXPECT_EQ(refreshes, 1);
    gtk_widget_set_visible(GTK_WIDGET(window_), FALSE);
    EXPECT_FALSE(*shown);
}

// What waits for the first frame runs once it is painted, once only, also
// for a window hidden before painting, and never for a window that goes
// before it is shown.
TEST_F(WindowTest, WorkAfterTheFirstFrameRunsOnceAndNeverForAWindowGoneFirst)
{
    auto built = window::build_main_window(app_.get(), state_dir());
    window_ = GTK_WINDOW(built.get());
    int runs = 0;
    // Registered before the window is shown; draining pending work alone must not run it.
    window::ui_glue::after_first_frame(window_, [&] { ++runs; });
    test::drain_pending();
    EXPECT_EQ(runs, 0);
    test::show_at_size(window_, 1024, 600);
    ASSERT_TRUE(test::run_until([&] { return runs == 1; }, 10000));
    // Later frames run nothing more.
    test::resize_to(window_, 900, 600);
    gtk_widget_queue_draw(GTK_WIDGET(window_));
    EXPECT_TRUE(test::wait_for_frame(GTK_WIDGET(window_)));
    EXPECT_EQ(runs, 1);

    // A window hidden before it paints (closed to the background at once)
    // does not wait to be shown again.
    auto* hidden = GTK_WINDOW(gtk_window_new());
    bool hidden_ran = false;
    window::ui_glue::after_first_frame(hidden, [&] { hidden_ran = true; });
    // Shown and then hidden at once, before any frame is painted; the callback must still run.
    gtk_widget_set_visible(GTK_WIDGET(hidden), TRUE);
    gtk_widget_set_visible(GTK_WIDGET(hidden), FALSE);
    EXPECT_TRUE(test::run_until([&] { return hidden_ran; }, 10000));
    gtk_window_destroy(hidden);

    // Destroyed without ever being shown, so the callback must never run, even after pending work
    // drains.
    auto* other = GTK_WINDOW(gtk_window_new());
    bool ran = false;
    window::ui_glue::after_first_frame(other, [&] { ran = true; });
    gtk_window_destroy(other);
    test::drain_pending();
    EXPECT_FALSE(ran);
}

// The window opens on the restoring page: the split view stays out of the
// first frame's work until the stack first shows the shell, and stays
// shown from then on.
TEST_F(WindowTest, TheSplitViewShowsWithTheShellOnly)
{
    auto built = window::build_main_window(app_.get(), state_dir());
    window_ = GTK_WINDOW(built.get());
    auto h = handles();
    auto* stack = h->top_stack.get();
    auto* split = GTK_WIDGET(h->split_view.get());
    // Built without open, so the stack still shows restoring and the split view is hidden.
    ASSERT_STREQ(gtk_stack_get_visible_child_name(stack), "restoring");
    EXPECT_FALSE(gtk_widget_get_visible(split));
    gtk_stack_set_visible_child_name(stack, "shell");
    EXPECT_TRUE(gtk_widget_get_visible(split));
    // Going back to restoring and then to shell again leaves the split view shown.
    gtk_stack_set_visible_child_name(stack, "restoring");
    gtk_stack_set_visible_child_name(stack, "shell");
    EXPECT_TRUE(gtk_widget_get_visible(split));
}

// Ask is built the first time another page's prompt button uses its
// action, which then goes on to show the prompt in Ask's composer.
TEST_F(WindowTest, AsksPromptActionBuildsAskOnFirstUse)
{
    open();
    auto h = handles();
    ASSERT_EQ(window::built_slot(*h->pages, "chat"), nullptr);
    // Activating ask.prompt with a string parameter while chat is unbuilt builds chat, starts it,
    // shows it and fills its composer with the text.
    ASSERT_TRUE(gtk_widget_activate_action(GTK_WIDGET(window_), "ask.prompt", "s", "How did I sleep?"));
    const auto* chat_slot = window::built_slot(*h->pages, "chat");
    ASSERT_NE(chat_slot, nullptr);
    EXPECT_TRUE(chat_slot->started);
    EXPECT_EQ(*h->current, "chat");
    auto* chat = window::chat::chat_of(window_);
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(window::chat::composer_text(chat->view.composer), "How did I sleep?");

    // The page's own action took over: a second prompt reaches the same
    // page, which keeps the draft it already has.
    ASSERT_TRUE(activate("win.nav-today"));
    // The second prompt must leave chat shown, reuse the same chat, and keep the first draft in
    // the composer.
    ASSERT_TRUE(gtk_widget_activate_action(GTK_WIDGET(window_), "ask.prompt", "s", "And yesterday?"));
    EXPECT_EQ(*h->current, "chat");
    EXPECT_EQ(window::chat::chat_of(window_), chat);
    EXPECT_EQ(window::chat::composer_text(chat->view.composer), "How did I sleep?");
}
