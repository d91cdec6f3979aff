/*
 * Tests the Places controller with real page widgets. SetUp builds the page and a controller tied
 * to the fake API, a shared credential cell and a fixed clock. on_shown and on_refresh ask for the
 * overview, and the tests call tick() to apply answers and credential changes to the widgets,
 * which wait_applied and load wrap. The tests cover signed-out placeholders, one-shot loading,
 * sections missing from an answer, failures, search, the place detail, and sign-out while a
 * request is in flight.
 */
#include "../window_fixture.hpp"
#include "support/fake_api.hpp"
#include "support/screenshot.hpp"
#include "support/temp_env.hpp"
#include "window/places/controller.hpp"
#include "window/places/nav.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quendry::window::places {
namespace {

using namespace std::chrono;
using page::common::FetchStatus;

// Every fetch in these tests goes to this one path.
constexpr const char* OVERVIEW = "/device/places/overview";
// Banner text for a section that is missing or fails while an earlier answer is held; NOTICE is
// the text when nothing was held yet.
constexpr const char* EARLIER = "Showing your last update. Not available right now.";
constexpr const char* NOTICE = "Not available right now.";

// The real controller and widgets against the fake API, ticked by hand,
// with the clock fixed in December 2026.
class PlacesControllerTest : public test::IsolatedTest {
protected:
    void SetUp() override
    {
        env.set("TZ", "UTC");
        // GTK is initialised before build_page creates any widget.
        gtk_init();
        page = std::make_shared<PlacesPage>(build_page());
        // The clock always returns 13 December 2026 09:00 UTC, so texts such as "ending today" and
        // year ranges don't depend on the day the tests run.
        controller = controller_new(
            nullptr, page, api.base_url(), credential, [] { return core::UtcInstant(sys_days(2026y / 12 / 13) + 9h); },
            false);
        ASSERT_TRUE(controller);
    }
    // Stops the controller before the members, page and fake API among them, are destroyed.
    void TearDown() override { controller->stop(); }

    void script(const std::string& fixture, int status = 200, bool stall = false)
    {
        api.script(
            "GET", OVERVIEW, test::Script {.status = status, .body = test::api_fixture(fixture), .stall = stall});
    }
    // Writes into the shared cell; the controller reacts on its next tick.
    void sign_in() { *credential = core::SecretString("cred-1"); }
    // Ticks until the answer in flight is applied and rendered.
    bool wait_applied()
    {
        // Returns false if the controller is still loading after the wait, which happens when a
        // stalled answer has not been released.
        return test::run_until(
            [&] {
                controller->tick();
                return !controller->state().loading();
            },
            10000);
    }
    bool load(const std::string& fixture, int status = 200)
    {
        // Scripted before the refresh so that this refresh is answered with the fixture.
        script(fixture, status);
        controller->on_refresh();
        return wait_applied();
    }

    // Children that aren't preference rows read as "", so the vector's length counts every child
    // and placeholders show as empty strings.
    static std::vector<std::string> titles(GtkListBox* list)
    {
        std::vector<std::string> out;
        for (auto* child = gtk_widget_get_first_child(GTK_WIDGET(list)); child;
            child = gtk_widget_get_next_sibling(child))
            out.emplace_back(
                ADW_IS_PREFERENCES_ROW(child) ? adw_preferences_row_get_title(ADW_PREFERENCES_ROW(child)) : "");
        return out;
    }
    static std::string banner(AdwBanner* banner)
    {
        // A hidden banner reads as "", so an expected "" means the banner is down.
        return adw_banner_get_revealed(banner) ? adw_banner_get_title(banner) : "";
    }
    static std::string text(GtkLabel* label) { return gtk_label_get_text(label); }
    bool detail_open() const
    {
        // The detail is open when it is the navigation view's visible page.
        return adw_navigation_view_get_visible_page(page->navigation.get()) == page->detail_page.get();
    }
    void open_first_place()
    {
        ASSERT_FALSE(page->ranked.rows->empty());
        // Activates the first place row through the page's own handler, as a click would.
        on_row_activated(*page, GTK_LIST_BOX_ROW(page->ranked.rows->front().row.get()));
        ASSERT_TRUE(detail_open());
    }
    std::size_t requests() const { return api.requests().size(); }

    test::FakeApi api;
    CredentialCell credential = page::common::new_credential_cell();
    std::shared_ptr<PlacesPage> page;
    std::shared_ptr<PlacesController> controller;
};

// Signed out: 6, 4 and 4 placeholder rows with empty titles, search disabled, count "0 of 0
// places". Neither showing nor refreshing sends a request.
TEST_F(PlacesControllerTest, SignedOutShowsPlaceholdersAndAsksNothing)
{
    script("places/full.json");
    controller->tick();
    EXPECT_EQ(titles(page->ranked.list.get()), std::vector<std::string>(6, ""));
    EXPECT_EQ(titles(page->named.list.get()), std::vector<std::string>(4, ""));
    EXPECT_EQ(titles(page->history.years_list.get()), std::vector<std::string>(4, ""));
    EXPECT_EQ(banner(page->ranked.banner.get()), "");
    EXPECT_EQ(text(page->ranked.window_label.get()), "");
    EXPECT_FALSE(gtk_widget_get_sensitive(GTK_WIDGET(page->ranked.search.get())));
    EXPECT_EQ(test::visible(page->ranked.list_stack.get()), "list");
    EXPECT_EQ(text(page->ranked.count.get()), "0 of 0 places");
    EXPECT_FALSE(g_action_get_enabled(G_ACTION(page->refresh.get())));
    controller->on_shown();
    controller->on_refresh();
    controller->tick();
    EXPECT_EQ(requests(), 0u);
}

// The first request is stalled, so refresh stays disabled until its answer is applied.
TEST_F(PlacesControllerTest, ShowingLoadsOnceAndRendersEveryCanvas)
{
    script("places/full.json", 200, true);
    sign_in();
    controller->tick();
    EXPECT_TRUE(g_action_get_enabled(G_ACTION(page->refresh.get())));
    controller->on_shown();
    controller->on_refresh(); // ignored while the first request runs
    controller->tick();
    EXPECT_FALSE(g_action_get_enabled(G_ACTION(page->refresh.get())));
    ASSERT_TRUE(api.wait_for_requests(1, 10s));
    // The credential reaches the API as a bearer token.
    EXPECT_EQ(api.requests()[0].header("authorization"), "Bearer cred-1");
    // Still 1: the on_refresh issued while loading did not start a second request.
    EXPECT_EQ(controller->state().current_request(), 1u);
    api.release_stalls();
    ASSERT_TRUE(wait_applied());
    EXPECT_EQ(controller->state().status(), FetchStatus::Loaded);
    EXPECT_TRUE(g_action_get_enabled(G_ACTION(page->refresh.get())));

    EXPECT_EQ(titles(page->ranked.list.get()),
        (std::vector<std::string> {
            "Home", "Office on Quay Street", "Café Évora", "Still looking up a name", "Not named yet"}));
    EXPECT_EQ(page->ranked.rows->size(), 5u);
    EXPECT_EQ(text(page->ranked.window_label.get()), "Ninety days, ending today. 5 places recorded from 48210 fixes.");
    // 1 + 2 + 2 = 5, matching the five ranked places.
    EXPECT_EQ(text(page->ranked.naming_label.get()), "1 you named\n2 named by a source\n2 not named yet");
    EXPECT_EQ(text(page->ranked.ordering_label.get()), "Most visited first; time here breaks a tie.");
    EXPECT_TRUE(gtk_widget_get_sensitive(GTK_WIDGET(page->ranked.search.get())));
    // The count label stays hidden while the query is empty.
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(page->ranked.count.get())));
    EXPECT_EQ(page->ranked.prompts.shown->size(), 3u);

    EXPECT_EQ(titles(page->named.list.get()), (std::vector<std::string> {"Home", "Climbing hall"}));
    EXPECT_EQ(text(page->history.summary.get()), "646130 fixes recorded, from February 2023 to December 2026.");
    EXPECT_EQ(titles(page->history.years_list.get()),
        (std::vector<std::string> {"Busiest year", "This year", "Years recorded", "Stored fixes"}));
    EXPECT_EQ(titles(page->history.sources_list.get()), (std::vector<std::string> {"Phone", "OwnTracks"}));
    EXPECT_FALSE(text(page->history.chart_caption.get()).empty());

    // Shown again with an answer held: no second request.
    controller->on_shown();
    controller->tick();
    EXPECT_EQ(requests(), 1u);
}

// After a full answer, each fixture lacks one or more sections. Each missing section gets the
// EARLIER banner and keeps its last content; missing statistics show no banner, and a full answer
// lowers all the banners.
TEST_F(PlacesControllerTest, SectionsTheServerCouldNotProduceKeepTheirLastUpdate)
{
    sign_in();
    ASSERT_TRUE(load("places/full.json"));
    struct Case {
        const char* fixture;
        const char* ranked;
        const char* history;
        const char* named;
    };
    // Columns: the fixture, then the expected ranked, history and named banners.
    const Case cases[] = {
        {"places/unavailable-years.json", "", EARLIER, ""},
        {"places/unavailable-ranked.json", EARLIER, "", ""},
        {"places/unavailable-mine.json", "", "", EARLIER},
        {"places/unavailable-statistics.json", "", "", ""},
        {"places/mine-only.json", EARLIER, EARLIER, ""},
        {"places/full.json", "", "", ""},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(load(c.fixture)) << c.fixture;
        EXPECT_EQ(controller->state().status(), FetchStatus::Loaded) << c.fixture;
        EXPECT_EQ(banner(page->ranked.banner.get()), c.ranked) << c.fixture;
        EXPECT_EQ(banner(page->history.banner.get()), c.history) << c.fixture;
        EXPECT_EQ(banner(page->named.banner.get()), c.named) << c.fixture;
        // Under a banner the older places stay listed.
        EXPECT_EQ(page->ranked.rows->size(), 5u) << c.fixture;
    }
}

// With no answer held, a missing section shows NOTICE in place of rows, not EARLIER.
TEST_F(PlacesControllerTest, FirstAnswersThatLackSections)
{
    sign_in();
    ASSERT_TRUE(load("places/mine-only.json"));
    EXPECT_EQ(titles(page->ranked.list.get()), (std::vector<std::string> {NOTICE}));
    EXPECT_EQ(banner(page->ranked.banner.get()), NOTICE);
    EXPECT_EQ(banner(page->history.banner.get()), NOTICE);
    EXPECT_EQ(titles(page->named.list.get()).size(), 1u);
    EXPECT_EQ(text(page->ranked.window_label.get()), "");

    ASSERT_TRUE(load("places/ranked-only.json"));
    EXPECT_EQ(test::visible(page->ranked.state_stack.get()), "field");
    // 2 titles but 1 place entry: the list also holds the notice about the 50,000-fix cap, as its
    // first row.
    auto rows = titles(page->ranked.list.get());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], "More than 50,000 fixes in this window; this reads the most recent 50,000.");
    EXPECT_EQ(page->ranked.rows->size(), 1u);

    // No stored fixes hide even a held list; the statistics stay held while
    // later answers lack them.
    ASSERT_TRUE(load("places/no-tracking.json"));
    EXPECT_EQ(test::visible(page->ranked.state_stack.get()), "no_tracking");
    EXPECT_EQ(test::visible(page->history.state_stack.get()), "no_tracking");
    // A named section with no names shows one row with the empty-state text.
    EXPECT_EQ(titles(page->named.list.get()), (std::vector<std::string> {"You haven't named any places yet."}));
    ASSERT_TRUE(load("places/ranked-only.json"));
    EXPECT_EQ(test::visible(page->ranked.state_stack.get()), "no_tracking");
}

// A failed first answer (429), then a failed later answer (502 with an HTML body).
TEST_F(PlacesControllerTest, FailuresKeepWhatWasShownAndAreNotRetried)
{
    sign_in();
    ASSERT_TRUE(load("error-rate-limited.json", 429));
    EXPECT_EQ(controller->state().status(), FetchStatus::Failed);
    EXPECT_EQ(titles(page->ranked.list.get()), (std::vector<std::string> {NOTICE}));
    EXPECT_EQ(banner(page->named.banner.get()), NOTICE);
    // A failed answer still counts as one: showing the page again waits for
    // Refresh.
    controller->on_shown();
    controller->tick();
    EXPECT_EQ(requests(), 1u);

    ASSERT_TRUE(load("places/full.json"));
    ASSERT_TRUE(load("error-page.html", 502));
    EXPECT_EQ(controller->state().status(), FetchStatus::Failed);
    // With a full answer held, a failure banners every section with EARLIER and keeps its rows.
    EXPECT_EQ(banner(page->ranked.banner.get()), EARLIER);
    EXPECT_EQ(banner(page->history.banner.get()), EARLIER);
    EXPECT_EQ(banner(page->named.banner.get()), EARLIER);
    EXPECT_EQ(page->ranked.rows->size(), 5u);
    EXPECT_EQ(titles(page->named.list.get()).size(), 2u);
    // The 3 prompts shown after the full answer are gone after the failure.
    EXPECT_EQ(page->ranked.prompts.shown->size(), 0u);
}

// The query is trimmed and matched without regard to case: "  ÉVORA " matches "Café Évora".
TEST_F(PlacesControllerTest, SearchFiltersRowsAndSurvivesARefresh)
{
    sign_in();
    ASSERT_TRUE(load("places/full.json"));
    auto* entry = GTK_EDITABLE(page->ranked.search.get());
    // Labels of the rows that the filter left visible.
    auto shown = [&] {
        std::vector<std::string> out;
        for (const auto& e : *page->ranked.rows)
            if (gtk_widget_get_visible(e.row.get())) out.emplace_back(e.place.label.value_or(""));
        return out;
    };
    auto count_shows = [&](const char* want) {
        return test::run_until([&] {
            // The count only shows while a query filters the list, so both conditions are awaited.
            return gtk_widget_get_visible(GTK_WIDGET(page->ranked.count.get()))
                && text(page->ranked.count.get()) == want;
        });
    };
    gtk_editable_set_text(entry, "  ÉVORA ");
    ASSERT_TRUE(count_shows("1 of 5 places"));
    EXPECT_EQ(shown(), (std::vector<std::string> {"Café Évora"}));

    // A refresh rebuilds the rows and filters them again.
    ASSERT_TRUE(load("places/unavailable-years.json"));
    EXPECT_EQ(shown(), (std::vector<std::string> {"Café Évora"}));

    gtk_editable_set_text(entry, "nowhere");
    // 0 of 5 switches the list stack to "no_match".
    ASSERT_TRUE(count_shows("0 of 5 places"));
    EXPECT_EQ(test::visible(page->ranked.list_stack.get()), "no_match");
    g_signal_emit_by_name(page->ranked.clear_search.get(), "clicked");
    EXPECT_STREQ(gtk_editable_get_text(entry), "");
    ASSERT_TRUE(test::run_until([&] { return test::visible(page->ranked.list_stack.get()) == "list"; }));
    EXPECT_EQ(shown().size(), 5u);

    // Whitespace only counts as no query: all 5 rows show and the count is hidden again.
    gtk_editable_set_text(entry, "   ");
    ASSERT_TRUE(test::run_until([&] { return text(page->ranked.count.get()) == "5 of 5 places"; }));
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(page->ranked.count.get())));
    // Stop-search empties the entry as well.
    g_signal_emit_by_name(page->ranked.search.get(), "stop-search");
    EXPECT_STREQ(gtk_editable_get_text(entry), "");
}

TEST_F(PlacesControllerTest, APlaceDetailClosesWhenItsListIsReplaced)
{
    sign_in();
    ASSERT_TRUE(load("places/full.json"));
    open_first_place();
    EXPECT_STREQ(adw_navigation_page_get_title(page->detail_page.get()), "Home");
    auto facts = titles(page->detail_list.get());
    ASSERT_GE(facts.size(), 4u);
    EXPECT_EQ(facts[0], "Visits");

    // An answer without a ranked section leaves the detail open ...
    ASSERT_TRUE(load("places/unavailable-ranked.json"));
    EXPECT_TRUE(detail_open());
    // ... a new ranked list closes it and shows the list.
    adw_view_stack_set_visible_child_name(page->stack.get(), "history");
    ASSERT_TRUE(load("places/ranked-only.json"));
    EXPECT_FALSE(detail_open());
    EXPECT_STREQ(adw_view_stack_get_visible_child_name(page->stack.get()), "places");
    EXPECT_FALSE(page->open_detail->has_value());

    // Signing out closes it too, and forgets the query.
    open_first_place();
    gtk_editable_set_text(GTK_EDITABLE(page->ranked.search.get()), "home");
    // The tick after the reset applies the sign-out: the detail closes, the query is cleared,
    // placeholders return and refresh turns off.
    credential->reset();
    controller->tick();
    EXPECT_FALSE(detail_open());
    EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(page->ranked.search.get())), "");
    EXPECT_EQ(titles(page->ranked.list.get()), std::vector<std::string>(6, ""));
    EXPECT_FALSE(g_action_get_enabled(G_ACTION(page->refresh.get())));
}

// A request sent before sign-out is answered after it; signing back in must not apply that stale
// answer.
TEST_F(PlacesControllerTest, SignOutMakesTheAnswerInFlightStale)
{
    script("places/full.json", 200, true);
    sign_in();
    controller->tick();
    controller->on_shown();
    ASSERT_TRUE(api.wait_for_requests(1, 10s));
    // Sign-out is applied by the next tick while the request is still held.
    credential->reset();
    controller->tick();
    api.release_stalls();
    sign_in();
    // Nothing shows until the page is shown again or refreshed.
    for (int i = 0; i < 5; ++i)
        controller->tick();
    EXPECT_FALSE(controller->state().data());
    EXPECT_EQ(titles(page->ranked.list.get()), std::vector<std::string>(6, ""));
}

// Find always lands on the places canvas and closes an open detail; restore_canvas ignores unknown
// names.
TEST_F(PlacesControllerTest, FindReturnsToThePlacesCanvas)
{
    sign_in();
    ASSERT_TRUE(load("places/full.json"));
    adw_view_stack_set_visible_child_name(page->stack.get(), "named");
    on_find_action(*page);
    EXPECT_STREQ(adw_view_stack_get_visible_child_name(page->stack.get()), "places");
    open_first_place();
    on_find_action(*page);
    EXPECT_FALSE(detail_open());
    EXPECT_FALSE(page->open_detail->has_value());

    restore_canvas(*page, "history");
    EXPECT_STREQ(adw_view_stack_get_visible_child_name(page->stack.get()), "history");
    // "map" is not a canvas name here, so history stays visible.
    restore_canvas(*page, "map");
    EXPECT_STREQ(adw_view_stack_get_visible_child_name(page->stack.get()), "history");
}

} // namespace
} // namespace quendry::window::places
