/*
 * Drives the Sources page of the real window against a fake HTTP API, scripting each endpoint's
 * reply, status or stall and then reading the widgets back. The fixture points the app at the fake
 * server through the environment, opens the window, stores a device credential in the page's
 * shared cell and navigates to Sources. Helpers then count recorded requests and list rows, read
 * row titles and subtitles, and type into the search entry. Fetches, the delayed search and toasts
 * all complete on the main loop, so most checks poll with run_until until the expected state
 * appears or the timeout passes.
 */
#include "support/fake_api.hpp"
#include "support/screenshot.hpp"
#include "window/sources/window_entry.hpp"
#include "window/window_fixture.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quendry::window::sources {
namespace {

using test::run_until;

class SourcesPageTest : public test::WindowTest {
protected:
    // TZ is pinned to UTC so that dated subtitles such as "since …" render the same on every host;
    // a test needing a different API address overrides it before calling start().
    void SetUp() override
    {
        WindowTest::SetUp();
        env.set("TZ", "UTC");
        env.set("QUENDRY_API_BASE_URL", api.base_url());
    }

    // Scripts the inventory GET. With stall set, the reply is held until api.release_stalls(), so
    // a test can act while the fetch is in flight.
    void script_connectors(const std::string& body, int status = 200, bool stall = false)
    {
        api.script("GET", "/device/connectors", test::Script {.status = status, .body = body, .stall = stall});
    }
    // Same as script_connectors, for the POST that asks the server to sync now.
    void script_sync(const std::string& body, int status = 200, bool stall = false)
    {
        api.script("POST", "/device/connectors/sync", test::Script {.status = status, .body = body, .stall = stall});
    }
    // Each comparison yields a bool that adds 0 or 1, so n counts the requests that match both
    // method and path.
    std::size_t requests(const char* method, const char* path) const
    {
        std::size_t n = 0;
        for (const auto& r : api.requests())
            n += r.method == method && r.path == path;
        return n;
    }

    // Looks up the page state in the slot registered for the "sources" destination. Unless sign_in
    // is false, it stores a credential before navigating, so the page is signed in when first
    // shown. EXPECT_NE records a failure without aborting, so the caller gets nullptr if the slot
    // is missing.
    SourcesWindow* start(bool sign_in = true)
    {
        open(1024, 760);
        auto* slot = window::slot_for_destination(*handles()->pages, "sources");
        auto* sources = slot ? window::page_state<SourcesWindow>(*slot) : nullptr;
        EXPECT_NE(sources, nullptr);
        if (sources && sign_in) *sources->credential = core::SecretString("device-cred");
        activate("win.nav-sources");
        return sources;
    }

    // Walks the list box's direct children, so it counts the rows actually in the widget,
    // activatable or not.
    static std::size_t rows(GtkListBox* list)
    {
        std::size_t n = 0;
        for (auto* child = gtk_widget_get_first_child(GTK_WIDGET(list)); child;
            child = gtk_widget_get_next_sibling(child))
            ++n;
        return n;
    }
    static AdwActionRow* row_at(GtkListBox* list, int index)
    {
        return ADW_ACTION_ROW(gtk_list_box_get_row_at_index(list, index));
    }
    static std::string title(AdwActionRow* row) { return adw_preferences_row_get_title(ADW_PREFERENCES_ROW(row)); }
    static std::string subtitle(AdwActionRow* row) { return adw_action_row_get_subtitle(row); }
    // True only when the inventory controller exists, is not loading, and its slot generation is
    // above 1.
    static bool loaded(SourcesWindow* sources)
    {
        auto& inventory = sources->controllers.inventory;
        return inventory && !inventory->fetch().slot().loading() && inventory->fetch().slot().generation() > 1;
    }
    static bool showing(SourcesWindow* sources, AdwNavigationPage* page)
    {
        return adw_navigation_view_get_visible_page(sources->page->navigation.get()) == page;
    }
    static bool revealed(AdwBanner* banner) { return adw_banner_get_revealed(banner); }
    static std::string banner_title(AdwBanner* banner) { return adw_banner_get_title(banner); }
    static std::string caption(SourcesWindow* sources)
    {
        return gtk_label_get_text(sources->page->browse().caption.get());
    }
    void type(SourcesWindow* sources, const char* text)
    {
        gtk_editable_set_text(GTK_EDITABLE(sources->page->browse().entry.get()), text);
        // The entry reports a change after its own short delay; wait for it.
        ASSERT_TRUE(run_until([&] { return *sources->page->browse().last_query == text; }, 10000));
    }
    // Types at the end of the text, as a person adds a letter.
    void append(SourcesWindow* sources, const char* text)
    {
        auto* editable = GTK_EDITABLE(sources->page->browse().entry.get());
        // expected is built before the insert, so the wait compares against the old text plus the
        // added letters.
        std::string expected = std::string(gtk_editable_get_text(editable)) + text;
        // gtk_editable_insert_text takes a position in characters, not bytes. After "ai
        // assistants" it is 13, which puts the new text at the end.
        int position = static_cast<int>(g_utf8_strlen(gtk_editable_get_text(editable), -1));
        gtk_editable_insert_text(editable, text, -1, &position);
        ASSERT_TRUE(run_until([&] { return *sources->page->browse().last_query == expected; }, 10000));
    }
    // Every label under the toast overlay is checked, so a toast matches whatever widget wraps its
    // title; the comparison is exact.
    bool toast_shows(const std::string& text)
    {
        auto* overlay = GTK_WIDGET(handles()->toast_overlay.get());
        for (auto* label : test::find_all(overlay, GTK_TYPE_LABEL)) {
            if (gtk_label_get_text(GTK_LABEL(label)) == text) return true;
        }
        return false;
    }

    // Fake HTTP server whose base URL SetUp hands to the app; it records every request and answers
    // from the script set for each method and path.
    test::FakeApi api;
};

TEST_F(SourcesPageTest, LinkedSourcesInHealthOrderOpenTheirDetail)
{
    // In this fixture, the source that needs attention comes first and the other rows follow by
    // name.
    script_connectors(test::api_fixture("sources/connectors-attention.json"));
    auto* sources = start();
    const auto& root = sources->page->root;
    ASSERT_TRUE(run_until([&] { return rows(root.connected.get()) == 4; }, 10000));
    EXPECT_EQ(test::visible(root.stack.get()), "loaded");
    EXPECT_FALSE(revealed(root.banner.get()));
    EXPECT_EQ(title(row_at(root.connected.get(), 0)), "Gmail");
    // rfind(prefix, 0) == 0 checks only the prefix; the date after it depends on the fixture and
    // on the UTC zone set in SetUp.
    EXPECT_EQ(subtitle(row_at(root.connected.get(), 0)).rfind("Needs attention · since ", 0), 0u);
    EXPECT_EQ(title(row_at(root.connected.get(), 1)), "Oura");
    EXPECT_EQ(title(row_at(root.connected.get(), 2)), "Strava");
    EXPECT_EQ(title(row_at(root.connected.get(), 3)), "Whoop_band");
    // A source the catalogue does not list has nothing to open.
    EXPECT_FALSE(gtk_list_box_row_get_activatable(GTK_LIST_BOX_ROW(row_at(root.connected.get(), 3))));
    // The add row's subtitle reports how many sources can still be connected; this fixture leaves
    // none.
    EXPECT_EQ(subtitle(root.add_row.get()), "No more sources are available to connect right now.");
    // A single GET shows that opening the page fetched once and that rendering it did not fetch
    // again.
    EXPECT_EQ(requests("GET", "/device/connectors"), 1u);
    shot("sources-root-loaded");

    // Emitting "activated" acts as a click on the Gmail row.
    g_signal_emit_by_name(row_at(root.connected.get(), 0), "activated");
    const auto& detail = sources->page->detail;
    ASSERT_TRUE(run_until([&] { return showing(sources, detail.page.get()); }));
    EXPECT_STREQ(adw_navigation_page_get_title(detail.page.get()), "Gmail");
    // Row 0 of the detail list is the connection state and row 3 the count of linked accounts.
    ASSERT_EQ(rows(detail.status.get()), 4u);
    EXPECT_EQ(subtitle(row_at(detail.status.get(), 0)), "Connected");
    EXPECT_EQ(title(row_at(detail.status.get(), 3)), "Accounts");
    EXPECT_EQ(subtitle(row_at(detail.status.get(), 3)), "3 accounts linked");
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(detail.link.get())));
    EXPECT_EQ(title(detail.link.get()), "Manage in the browser");
    shot("sources-detail-connected");

    // The search page is built only when first needed: the find shortcut
    // from a detail page builds it and leaves the detail page for it.
    EXPECT_EQ(sources->page->built_browse(), nullptr);
    activate("win.sources-find");
    EXPECT_TRUE(run_until([&] { return showing(sources, sources->page->browse().page.get()); }));
}

TEST_F(SourcesPageTest, EmptyAccountThenAFailedRefreshKeepsTheList)
{
    script_connectors(test::api_fixture("sources/connectors-empty.json"));
    auto* sources = start();
    const auto& root = sources->page->root;
    ASSERT_TRUE(run_until([&] { return test::visible(root.stack.get()) == "get_connected"; }, 10000));
    shot("sources-root-empty");

    // A 500 with an empty detail makes the next refresh fail after a successful first load.
    script_connectors(R"({"detail":""})", 500);
    // Refresh is disabled while the first fetch runs, so the test waits for it to be enabled
    // before activating it.
    ASSERT_TRUE(run_until([&] { return g_action_get_enabled(G_ACTION(sources->page->refresh.get())); }));
    activate("win.refresh-sources");
    ASSERT_TRUE(run_until([&] { return revealed(root.banner.get()); }, 10000));
    EXPECT_EQ(banner_title(root.banner.get()), "Showing your last update. Couldn't refresh — try Refresh above.");
    // After the failed refresh the stack reads "loaded" rather than "get_connected", and the
    // banner says the data comes from the previous answer.
    EXPECT_EQ(test::visible(root.stack.get()), "loaded");
    // The search page, built only now, tells the same story with its own
    // notice.
    EXPECT_EQ(sources->page->built_browse(), nullptr);
    // browse() builds the search page on its first call, which is why built_browse() was still
    // null just before; the new page takes its banner from the current state.
    const auto& browse = sources->page->browse();
    EXPECT_TRUE(revealed(browse.banner.get()));
    EXPECT_EQ(banner_title(browse.banner.get()), "Showing your last update. Couldn't refresh — try Refresh above.");
}

TEST_F(SourcesPageTest, FailedFirstLoad)
{
    // A 503 on the very first fetch leaves no earlier data, so the root shows its error view.
    script_connectors(R"({"detail":"down"})", 503);
    auto* sources = start();
    const auto& root = sources->page->root;
    ASSERT_TRUE(run_until([&] { return test::visible(root.stack.get()) == "error"; }, 10000));
    EXPECT_EQ(banner_title(root.banner.get()), "Couldn't refresh — try Refresh above.");
    shot("sources-root-error");
    // The search page words the same failure in its own way and offers a retry button.
    const auto& browse = sources->page->browse();
    EXPECT_EQ(banner_title(browse.banner.get()), "Couldn't check which sources are connected.");
    EXPECT_STREQ(adw_banner_get_button_label(browse.banner.get()), "Try again");

    // A source the list could not describe says so on its detail page.
    *sources->page->selected = "kindle";
    // Setting selected and calling render_detail draws the detail page for a source that is not in
    // the list, without navigating to it.
    render_detail(sources->page->detail);
    EXPECT_EQ(subtitle(row_at(sources->page->detail.status.get(), 0)), "Couldn't check");
}

TEST_F(SourcesPageTest, MappingTwiceBeforeTheAnswerFetchesOnce)
{
    // The stall keeps the first GET unanswered, so remapping the page and refreshing both happen
    // while it is in flight.
    script_connectors(test::api_fixture("sources/connectors-healthy.json"), 200, true);
    auto* sources = start();
    ASSERT_TRUE(run_until([&] { return requests("GET", "/device/connectors") == 1; }, 10000));
    // Leaving for Today and coming back maps the page a second time.
    activate("win.nav-today");
    activate("win.nav-sources");
    EXPECT_TRUE(run_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(sources->page->page.get())); }));
    // Refresh while it runs does nothing either.
    activate("win.refresh-sources");
    api.release_stalls();
    ASSERT_TRUE(run_until([&] { return rows(sources->page->root.connected.get()) == 2; }, 10000));
    // Still one GET: neither the remap nor the refresh started a fetch while one was running.
    EXPECT_EQ(requests("GET", "/device/connectors"), 1u);
    EXPECT_EQ(subtitle(sources->page->root.add_row.get()), "2 more sources are available to connect from the web.");
}

TEST_F(SourcesPageTest, SearchLensesAndEscape)
{
    script_connectors(test::api_fixture("sources/connectors-healthy.json"));
    auto* sources = start();
    ASSERT_TRUE(run_until([&] { return rows(sources->page->root.connected.get()) == 2; }, 10000));
    activate("win.sources-find");
    ASSERT_NE(sources->page->built_browse(), nullptr);
    const auto& browse = sources->page->browse();
    ASSERT_TRUE(run_until([&] { return showing(sources, browse.page.get()); }));
    // The caption counts the visible catalogue sources out of the total; with no query and no
    // lens, all 166 are shown.
    EXPECT_EQ(caption(sources), "166 of 166 sources");

    // Choosing a lens with an empty query shows that category only.
    gtk_toggle_button_set_active(browse.lenses[9].second.get(), TRUE); // Music
    // The Music lens alone keeps 4 of the 166.
    EXPECT_EQ(caption(sources), "4 of 166 sources");
    // The first typed text searches every category again.
    type(sources, "ai assistants");
    // Typing moves the selection to lens 14, and clearing the search below returns to it as well.
    EXPECT_EQ(active_lens(browse), 14);
    EXPECT_EQ(caption(sources), "13 of 166 sources");
    // Section 12 holds the match. A hit inside an expander opens it, while section 0, which has no
    // hits, hides its list.
    auto& ai = (*browse.sections)[12];
    ASSERT_EQ(ai.expanders.size(), 1u);
    EXPECT_TRUE(adw_expander_row_get_expanded(ai.expanders[0].second.get()));
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET((*browse.sections)[0].list.get())));
    shot("sources-search-ai");

    // Refining a query keeps a lens the person chose meanwhile.
    gtk_toggle_button_set_active(browse.lenses[1].second.get(), TRUE); // Body & health
    // Appending one letter refines the existing query, so the lens chosen just before is not reset
    // the way the first typed text reset Music.
    append(sources, "x");
    EXPECT_EQ(active_lens(browse), 0);
    // The refined query combined with the chosen lens leaves nothing to show.
    EXPECT_EQ(test::visible(browse.stack.get()), "no_match");
    shot("sources-search-no-match");
    // Clicking clear empties the query, restores the full count and returns to the lens that
    // typing selects.
    g_signal_emit_by_name(browse.clear.get(), "clicked");
    EXPECT_EQ(caption(sources), "166 of 166 sources");
    EXPECT_EQ(active_lens(browse), 14);

    // The subtitles follow the inventory.
    type(sources, "strava");
    auto& body = (*browse.sections)[0];
    // Section 0 holds strava, whose subtitle begins with its last sync time from the inventory.
    for (const auto& [entry, row] : body.rows) {
        if (entry->key == "strava") {
            EXPECT_EQ(subtitle(row.get()).rfind("Synced ", 0), 0u);
        }
    }
    // Section 8 holds spotify, whose subtitle points to the browser instead of a sync time.
    for (const auto& [entry, row] : (*browse.sections)[8].rows) {
        if (entry->key == "spotify") {
            EXPECT_EQ(subtitle(row.get()), "Connect in the browser");
        }
    }

    // Escape clears a non-empty search, then leaves the page.
    g_signal_emit_by_name(browse.entry.get(), "stop-search");
    EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(browse.entry.get())), "");
    EXPECT_TRUE(showing(sources, browse.page.get()));
    g_signal_emit_by_name(browse.entry.get(), "stop-search");
    EXPECT_TRUE(run_until([&] { return showing(sources, sources->page->root_page.get()); }));
}

TEST_F(SourcesPageTest, SyncShowsItsToastAndSyncAllRefreshesThePage)
{
    script_connectors(test::api_fixture("sources/connectors-healthy.json"));
    // The sync POST stalls, so the test can press Sync twice and see Sync all disabled while the
    // first request is pending.
    script_sync(test::api_fixture("sources/sync-partial.json"), 200, true);
    auto* sources = start();
    ASSERT_TRUE(run_until([&] { return rows(sources->page->root.connected.get()) == 2; }, 10000));
    ASSERT_TRUE(run_until([&] { return g_action_get_enabled(G_ACTION(sources->page->sync.get())); }));
    activate("win.sources-sync");
    // This second activation happens while the first is still pending, and only one POST is
    // recorded.
    activate("win.sources-sync");
    ASSERT_TRUE(run_until([&] { return requests("POST", "/device/connectors/sync") == 1; }, 10000));
    EXPECT_TRUE(run_until([&] { return !g_action_get_enabled(G_ACTION(sources->page->sync_all.get())); }));
    api.release_stalls();
    // Each toast waits for the one before it to time out.
    ASSERT_TRUE(run_until([&] { return toast_shows("Fetching 3 sources now."); }, 30000));
    EXPECT_EQ(requests("POST", "/device/connectors/sync"), 1u);
    // "Sync now" leaves the list alone.
    EXPECT_EQ(requests("GET", "/device/connectors"), 1u);
    shot("sources-sync-toast");

    // A 403 whose detail carries literal tags.
    script_sync(R"({"detail":"Syncing is <b>paused</b>."})", 403);
    ASSERT_TRUE(run_until([&] { return g_action_get_enabled(G_ACTION(sources->page->sync_all.get())); }));
    activate("win.sync-all");
    // The label text still contains the <b> tags, so the server's detail is shown as plain text,
    // not parsed as markup.
    ASSERT_TRUE(run_until([&] { return toast_shows("Syncing is <b>paused</b>."); }, 30000));
    EXPECT_EQ(requests("GET", "/device/connectors"), 1u);

    // An empty JSON object as the sync answer leads to the "Nothing linked yet." toast.
    script_sync("{}");
    ASSERT_TRUE(run_until([&] { return g_action_get_enabled(G_ACTION(sources->page->sync_all.get())); }));
    activate("win.sync-all");
    ASSERT_TRUE(run_until([&] { return toast_shows("Nothing linked yet."); }, 30000));
    // A successful sync of all sources refreshes the page on screen.
    EXPECT_TRUE(run_until([&] { return requests("GET", "/device/connectors") == 2; }, 30000));
}

TEST_F(SourcesPageTest, SigningOutReturnsToTheRootAndClearsTheSearch)
{
    script_connectors(test::api_fixture("sources/connectors-healthy.json"));
    auto* sources = start();
    ASSERT_TRUE(run_until([&] { return rows(sources->page->root.connected.get()) == 2; }, 10000));
    const auto& browse = sources->page->browse();
    activate("win.sources-find");
    type(sources, "oura");
    for (const auto& [entry, row] : (*browse.sections)[0].rows) {
        if (entry->key == "oura") g_signal_emit_by_name(row.get(), "activated");
    }
    ASSERT_TRUE(run_until([&] { return showing(sources, sources->page->detail.page.get()); }));
    // Resetting the shared credential signs out; the page reacts on its own, without any action
    // being activated.
    sources->credential->reset();
    ASSERT_TRUE(run_until([&] { return showing(sources, sources->page->root_page.get()); }, 10000));
    EXPECT_FALSE(sources->page->selected->has_value());
    EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(browse.entry.get())), "");
    // Once signed out, the root returns to "loading" instead of keeping the old list.
    EXPECT_EQ(test::visible(sources->page->root.stack.get()), "loading");
    // Refresh and Sync both stay disabled until someone signs in again.
    EXPECT_TRUE(run_until([&] {
        return !g_action_get_enabled(G_ACTION(sources->page->refresh.get()))
            && !g_action_get_enabled(G_ACTION(sources->page->sync.get()));
    }));
}

TEST_F(SourcesPageTest, WithoutAnApiAddressTheCatalogueStillBrowses)
{
    // Plain http is allowed only to this computer.
    env.set("QUENDRY_API_BASE_URL", "http://example.com");
    // The rejected address leaves the page with no inventory controller. It stays on "loading"
    // with refresh and sync all disabled, yet the catalogue search still works and no request
    // reaches the fake server.
    auto* sources = start();
    EXPECT_FALSE(sources->controllers.inventory);
    EXPECT_EQ(test::visible(sources->page->root.stack.get()), "loading");
    EXPECT_FALSE(g_action_get_enabled(G_ACTION(sources->page->refresh.get())));
    EXPECT_FALSE(g_action_get_enabled(G_ACTION(sources->page->sync_all.get())));
    activate("win.sources-find");
    ASSERT_TRUE(run_until([&] { return showing(sources, sources->page->browse().page.get()); }));
    EXPECT_EQ(caption(sources), "166 of 166 sources");
    EXPECT_EQ(api.requests().size(), 0u);
}

} // namespace
} // namespace quendry::window::sources
