/*
 * Opens the real window on the Places destination, which is reached through the slot named "map",
 * and drives it through window actions and key presses. start() checks that find is disabled
 * before the page is shown, then signs in and navigates there. loaded() waits for the controller
 * to hold an answer. The tests follow find and Ctrl+F across the canvases and the detail, refresh
 * by Ctrl+R, and the no-tracking and failed states.
 */
#include "support/fake_api.hpp"
#include "support/screenshot.hpp"
#include "window/places/window_entry.hpp"
#include "window/window_fixture.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quendry::window::places {
namespace {

using test::run_until;

// The Places destination in the real window under Xvfb, against the fake
// API, with a screenshot of each state a person sees.
class PlacesPageTest : public test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        env.set("TZ", "UTC");
        // Set before start() opens the window, so the page talks to the fake API.
        env.set("QUENDRY_API_BASE_URL", api.base_url());
    }

    void script(const char* fixture, int status = 200)
    {
        api.script(
            "GET", "/device/places/overview", test::Script {.status = status, .body = test::api_fixture(fixture)});
    }

    // Returns null, after a failed check, when the slot or its state is missing, so callers assert
    // on the result.
    PlacesWindow* start()
    {
        open(1024, 760);
        auto* slot = window::slot_for_destination(*handles()->pages, "map");
        auto* places = slot ? window::page_state<PlacesWindow>(*slot) : nullptr;
        EXPECT_NE(places, nullptr);
        if (!places) return nullptr;
        // Ctrl+F belongs to the page on screen; Places has not been shown.
        EXPECT_FALSE(g_action_get_enabled(G_ACTION(places->page->find.get())));
        *places->credential = core::SecretString("device-cred");
        activate("win.nav-map");
        return places;
    }
    static bool loaded(PlacesWindow* places)
    {
        // Needs a controller, held data and no request in flight.
        return places->controller && places->controller->state().data() && !places->controller->state().loading();
    }
    static bool detail_open(PlacesWindow* places)
    {
        return adw_navigation_view_get_visible_page(places->page->navigation.get()) == places->page->detail_page.get();
    }
    static std::string canvas(PlacesWindow* places)
    {
        return adw_view_stack_get_visible_child_name(places->page->stack.get());
    }
    bool search_focused(PlacesWindow* places) const
    {
        // Focus lands on a widget inside the search entry, so an ancestor check is used rather
        // than a comparison with the entry itself.
        auto* focus = gtk_root_get_focus(GTK_ROOT(window_));
        return focus && gtk_widget_is_ancestor(focus, GTK_WIDGET(places->page->ranked.search.get()));
    }

    std::size_t overview_requests() const
    {
        std::size_t n = 0;
        for (const auto& r : api.requests())
            n += r.path == "/device/places/overview";
        return n;
    }

    test::FakeApi api;
};

TEST_F(PlacesPageTest, CanvasesDetailAndFind)
{
    script("places/full.json");
    auto* places = start();
    ASSERT_TRUE(places);
    ASSERT_TRUE(run_until([&] { return loaded(places) && places->page->ranked.rows->size() == 5; }, 10000));
    EXPECT_EQ(overview_requests(), 1u);
    EXPECT_TRUE(run_until([&] { return g_action_get_enabled(G_ACTION(places->page->refresh.get())); }));
    EXPECT_TRUE(g_action_get_enabled(G_ACTION(places->page->find.get())));
    shot("places-ranked");

    activate("win.places-find");
    ASSERT_TRUE(run_until([&] { return search_focused(places); }));
    // With the search focused, key presses type into it, and the two-letter query makes the count
    // label appear.
    press("h");
    press("o");
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_visible(GTK_WIDGET(places->page->ranked.count.get())); }));
    shot("places-search");
    // A second find selects the query, so typing replaces it.
    activate("win.places-find");
    // A non-empty selection means the query is selected, so pressing "z" replaces "ho".
    ASSERT_TRUE(run_until([&] {
        return gtk_editable_get_selection_bounds(GTK_EDITABLE(places->page->ranked.search.get()), nullptr, nullptr);
    }));
    press("z");
    ASSERT_TRUE(run_until([&] { return test::visible(places->page->ranked.list_stack.get()) == "no_match"; }));
    EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(places->page->ranked.search.get())), "z");
    shot("places-no-match");
    // Escape ends the search and brings back the full list.
    press("Escape");
    ASSERT_TRUE(run_until([&] { return test::visible(places->page->ranked.list_stack.get()) == "list"; }));

    adw_view_stack_set_visible_child_name(places->page->stack.get(), "history");
    shot("places-history");
    adw_view_stack_set_visible_child_name(places->page->stack.get(), "named");
    shot("places-named");
    // From another canvas, Ctrl+F switches back to places and focuses the search.
    press("ctrl+f");
    ASSERT_TRUE(run_until([&] { return canvas(places) == "places" && search_focused(places); }));

    auto* first = GTK_LIST_BOX_ROW(places->page->ranked.rows->front().row.get());
    g_signal_emit_by_name(places->page->ranked.list.get(), "row-activated", first);
    ASSERT_TRUE(run_until([&] { return detail_open(places); }));
    shot("places-detail");
    // From the detail, Ctrl+F closes it and focuses the search.
    press("ctrl+f");
    ASSERT_TRUE(run_until([&] { return !detail_open(places) && search_focused(places); }));

    // Leaving the page hands Ctrl+F back to the other pages.
    activate("win.nav-today");
    EXPECT_TRUE(run_until([&] { return !g_action_get_enabled(G_ACTION(places->page->find.get())); }));
}

TEST_F(PlacesPageTest, NoTrackingAndFailedStates)
{
    script("places/no-tracking.json");
    auto* places = start();
    ASSERT_TRUE(places);
    ASSERT_TRUE(run_until([&] { return loaded(places); }, 10000));
    ASSERT_TRUE(run_until([&] { return test::visible(places->page->ranked.state_stack.get()) == "no_tracking"; }));
    shot("places-no-tracking");

    // Refreshed through the window action; the full answer brings 5 rows.
    script("places/full.json");
    activate("win.refresh-map");
    ASSERT_TRUE(run_until([&] { return places->page->ranked.rows->size() == 5; }, 10000));
    script("error-page.html", 503);
    // Waits for the previous refresh to finish, since refresh is disabled while a request runs and
    // Ctrl+R would be pressed for nothing.
    ASSERT_TRUE(run_until([&] { return g_action_get_enabled(G_ACTION(places->page->refresh.get())); }));
    // "Refresh page" reaches the page's own refresh.
    press("ctrl+r");
    ASSERT_TRUE(run_until([&] { return adw_banner_get_revealed(places->page->ranked.banner.get()); }, 10000));
    EXPECT_STREQ(
        adw_banner_get_title(places->page->ranked.banner.get()), "Showing your last update. Not available right now.");
    shot("places-failed");
    adw_view_stack_set_visible_child_name(places->page->stack.get(), "history");
    shot("places-history-failed");
}

} // namespace
} // namespace quendry::window::places
