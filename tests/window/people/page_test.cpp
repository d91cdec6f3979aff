/*
 * Drives the People destination of the real window against a scripted fake API and checks what
 * each section and the person page show. Each test scripts canned answers by method and path.
 * start() then opens the window, gives the page a credential and navigates to it. From there the
 * tests act through GActions, list signals and section switches, and wait on run_until for the
 * widgets to settle. Request counts read back from the fake API show which fetches ran and when
 * they ran.
 */
#include "support/fake_api.hpp"
#include "support/screenshot.hpp"
#include "window/people/window_entry.hpp"
#include "window/window_fixture.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quendry::window::people {
namespace {

using test::run_until;

// Holds one fake API per test; its base URL is what the window is pointed at in SetUp.
class PeoplePageTest : public test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // A fixed zone keeps rendered dates such as "5 Mar 2024" the same on every machine.
        env.set("TZ", "UTC");
        // Set before start() opens the window, so the window it builds talks to the fake API.
        env.set("QUENDRY_API_BASE_URL", api.base_url());
    }
    void TearDown() override
    {
        // Stalled answers would still be held when the base fixture tears the window down;
        // releasing them first lets those requests finish.
        api.release_stalls();
        WindowTest::TearDown();
    }

    // Queues one answer for a method and path, with its body read from the named fixture; with
    // stall set, the fake API holds the answer until release_stalls().
    void script(
        const std::string& method, const std::string& path, const char* fixture, int status = 200, bool stall = false)
    {
        api.script(method, path, test::Script {.status = status, .body = test::api_fixture(fixture), .stall = stall});
    }
    // The three answers the sections ask for: the directory is a POST with a JSON body, and the
    // other two are GETs. Person tests script their card and rhythm on top of these.
    void script_sections()
    {
        script("POST", "/device/people/directory", "people/directory.json");
        script("GET", "/device/people/sources", "people/sources.json");
        script("GET", "/device/people/shape", "people/shape.json");
    }
    // Keeps only requests with exactly this path, in the order they were sent, so tests can count
    // fetches and read the body of a later request.
    std::vector<test::RecordedRequest> requests(const char* path) const
    {
        std::vector<test::RecordedRequest> found;
        for (const auto& r : api.requests())
            if (r.path == path) found.push_back(r);
        return found;
    }

    // Opens the window at 1100×760 and finds the People page's state through its destination slot.
    // The credential is set before win.nav-people so the first show already fetches signed in;
    // with sign_in false the page is shown signed out.
    PeopleWindow* start(bool sign_in = true)
    {
        open(1100, 760);
        auto* slot = window::slot_for_destination(*handles()->pages, "people");
        auto* people = slot ? window::page_state<PeopleWindow>(*slot) : nullptr;
        EXPECT_NE(people, nullptr);
        if (people && sign_in) *people->credential = core::SecretString("device-cred");
        activate("win.nav-people");
        return people;
    }

    // Counts every child of the list, so placeholder, hint and notice rows count alongside the
    // people rows.
    static std::size_t rows(GtkListBox* list)
    {
        std::size_t n = 0;
        for (auto* child = gtk_widget_get_first_child(GTK_WIDGET(list)); child;
            child = gtk_widget_get_next_sibling(child))
            ++n;
        return n;
    }
    // Treats the row as an AdwPreferencesRow; an index with no row yields an empty string.
    static std::string row_title(GtkListBox* list, int index)
    {
        auto* row = gtk_list_box_get_row_at_index(list, index);
        return row ? adw_preferences_row_get_title(ADW_PREFERENCES_ROW(row)) : "";
    }
    // Treats the row as an AdwActionRow; an index with no row yields an empty string.
    static std::string row_subtitle(GtkListBox* list, int index)
    {
        auto* row = gtk_list_box_get_row_at_index(list, index);
        return row ? adw_action_row_get_subtitle(ADW_ACTION_ROW(row)) : "";
    }
    static std::string text(const Ref<GtkLabel>& label) { return gtk_label_get_text(label.get()); }
    static bool revealed(const Ref<AdwBanner>& banner) { return adw_banner_get_revealed(banner.get()); }
    // Refresh is disabled while a fetch runs and while signed out, so tests wait for it to come
    // back to know an answer was applied.
    static bool refresh_enabled(PeopleWindow* people)
    {
        return g_action_get_enabled(G_ACTION(people->page.refresh_action.get()));
    }
    static guint pages_stacked(PeopleWindow* people)
    {
        // The navigation stack getter returns a new reference; adopt takes it over so it is
        // dropped along with stack.
        auto stack = core::gobj::Ref<GListModel>::adopt(
            adw_navigation_view_get_navigation_stack(people->page.navigation.get()));
        // 1 means only the sections page is on the stack; 2 means a person page has been pushed on
        // top.
        return g_list_model_get_n_items(stack.get());
    }
    static bool person_shown(PeopleWindow* people) { return person_showing(navigation_of(people->page)); }

    test::FakeApi api;
};

// The 4 directory rows are 3 people plus the hint row at index 3. Opening the page asks for the
// directory and sources, but not for shape, which waits until its section is shown.
TEST_F(PeoplePageTest, DirectoryOpensAPersonAndComesBack)
{
    script_sections();
    script("GET", "/device/people/42/card", "people/card.json");
    script("GET", "/device/people/42/rhythm", "people/rhythm.json");
    auto* people = start();
    const auto& directory = people->page.directory;
    ASSERT_TRUE(run_until([&] { return rows(directory.list.get()) == 4 && refresh_enabled(people); }, 15000));
    ASSERT_TRUE(run_until([&] { return text(directory.origin_label) == "2 sources vouch · 5 unresolved"; }, 15000));
    EXPECT_EQ(row_title(directory.list.get(), 0), "Ada Lovelace");
    EXPECT_EQ(row_subtitle(directory.list.get(), 1), "warm · fading · 1 exchange");
    EXPECT_EQ(row_title(directory.list.get(), 3), "Showing the first 3. Narrow the name to see more.");
    EXPECT_EQ(text(directory.totals_label), "57 people · 41 with recorded exchanges");
    EXPECT_EQ(requests("/device/people/directory").size(), 1u);
    EXPECT_EQ(requests("/device/people/sources").size(), 1u);
    EXPECT_TRUE(requests("/device/people/shape").empty());
    // Back is disabled while only the sections page is on the stack.
    EXPECT_FALSE(g_action_get_enabled(G_ACTION(people->page.back_action.get())));
    shot("people-directory");

    // The hint row opens nobody; the first row opens Ada.
    g_signal_emit_by_name(
        directory.list.get(), "row-activated", gtk_list_box_get_row_at_index(directory.list.get(), 3));
    // The card count stays at 1 below, which shows that the earlier activation of the hint row
    // started no fetch.
    g_signal_emit_by_name(
        directory.list.get(), "row-activated", gtk_list_box_get_row_at_index(directory.list.get(), 0));
    const auto& person = people->page.person;
    // Waits for the person page and its 7 exchange rows; the evidence list can fill later, hence
    // the separate wait.
    ASSERT_TRUE(run_until([&] { return person_shown(people) && rows(person.exchange_list.get()) == 7; }, 15000));
    ASSERT_TRUE(run_until([&] { return rows(person.evidence_list.get()) == 3; }, 15000));
    EXPECT_EQ(text(person.title), "active · person · 12 sources vouch for this person");
    EXPECT_EQ(row_title(person.recorded_list.get(), 0), "Home city");
    EXPECT_EQ(row_subtitle(person.recorded_list.get(), 0), "Lyon");
    EXPECT_EQ(row_title(person.evidence_list.get(), 0), "5 Mar 2024");
    EXPECT_EQ(row_subtitle(person.exchange_list.get(), 5), "45 min · 1 reply, Jan 2024 – Mar 2024");
    EXPECT_FALSE(revealed(person.banner));
    EXPECT_EQ(requests("/device/people/42/card").size(), 1u);
    EXPECT_TRUE(run_until([&] { return g_action_get_enabled(G_ACTION(people->page.back_action.get())); }));
    EXPECT_TRUE(run_until([&] { return refresh_enabled(people); }));
    shot("people-person");

    // Refresh on the person page refetches the person, not a section.
    activate("win.refresh-people");
    // A rhythm count of 2 marks the person refetch, and the directory count still at 1 shows that
    // no section was fetched.
    ASSERT_TRUE(
        run_until([&] { return requests("/device/people/42/rhythm").size() == 2 && refresh_enabled(people); }, 15000));
    EXPECT_EQ(requests("/device/people/directory").size(), 1u);

    // Opening while the page shows reloads without pushing again.
    g_action_activate(G_ACTION(people->page.open_person_action.get()), g_variant_new_string("+42"));
    // 3 card requests: the first open, the refresh, and this open. "+42" is read as id 42.
    ASSERT_TRUE(run_until([&] { return requests("/device/people/42/card").size() == 3; }, 15000));
    // Still 2: the person page already shown is reloaded, not pushed again.
    EXPECT_EQ(pages_stacked(people), 2u);
    activate("win.people-back");
    EXPECT_TRUE(run_until([&] { return !person_shown(people); }));
    EXPECT_EQ(pages_stacked(people), 1u);
}

// The rhythm answer is stalled, so the card must render on its own; refresh stays disabled until
// both answers are in.
TEST_F(PeoplePageTest, TheCardShowsBeforeTheRhythmAnswers)
{
    script_sections();
    script("GET", "/device/people/42/card", "people/card.json");
    script("GET", "/device/people/42/rhythm", "people/rhythm.json", 200, true);
    auto* people = start();
    ASSERT_TRUE(run_until([&] { return refresh_enabled(people); }, 15000));
    // Opened through the action with a bare id, without activating a row.
    g_action_activate(G_ACTION(people->page.open_person_action.get()), g_variant_new_string("42"));
    const auto& person = people->page.person;
    ASSERT_TRUE(run_until([&] { return person_shown(people) && rows(person.evidence_list.get()) == 3; }, 15000));
    EXPECT_EQ(text(person.title), "active · person · 12 sources vouch for this person");
    EXPECT_EQ(row_title(person.recorded_list.get(), 0), "Home city");
    // The rhythm is still being asked for.
    EXPECT_EQ(requests("/device/people/42/rhythm").size(), 1u);
    // No exchange rows yet; they only appear once the rhythm answer is released.
    EXPECT_EQ(rows(person.exchange_list.get()), 0u);
    EXPECT_TRUE(run_until([&] { return !refresh_enabled(people); }));
    EXPECT_FALSE(revealed(person.banner));

    // Releasing the rhythm fills the 7 exchange rows and re-enables refresh, while the card's 3
    // evidence rows stay.
    api.release_stalls();
    ASSERT_TRUE(run_until([&] { return rows(person.exchange_list.get()) == 7 && refresh_enabled(people); }, 15000));
    EXPECT_EQ(rows(person.evidence_list.get()), 3u);
}

// Two edits in a row send only one new request (2 in total), for the last text trimmed: "  Zed "
// becomes prefix "Zed", and "A" never reaches the API.
TEST_F(PeoplePageTest, SearchWaitsForTypingToStopAndFiltersAsk)
{
    script_sections();
    auto* people = start();
    const auto& directory = people->page.directory;
    ASSERT_TRUE(run_until([&] { return rows(directory.list.get()) == 4 && refresh_enabled(people); }, 15000));

    // Scripted before typing so that the search request is answered with the no-match fixture.
    script("POST", "/device/people/directory", "people/directory-no-match.json");
    gtk_editable_set_text(GTK_EDITABLE(directory.search.get()), "A");
    gtk_editable_set_text(GTK_EDITABLE(directory.search.get()), "  Zed ");
    // The 1 row is the no-match notice, shown in the stack's "field" child rather than its "empty"
    // child.
    ASSERT_TRUE(run_until([&] { return rows(directory.list.get()) == 1 && refresh_enabled(people); }, 15000));
    auto sent = requests("/device/people/directory");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].body, R"({"display_name_prefix":"Zed","sort":"directory","limit":20,"include_totals":true})");
    EXPECT_EQ(row_title(directory.list.get(), 0), "No one matches that name.");
    EXPECT_EQ(gtk_stack_get_visible_child_name(directory.stack.get()), std::string("field"));
    shot("people-directory-no-match");

    // Toggle 1 adds "exchange":["inbound_only"] to the body and keeps the prefix; that ask is
    // request 3.
    gtk_toggle_button_set_active(directory.toggles[1].second.get(), TRUE);
    ASSERT_TRUE(run_until([&] { return requests("/device/people/directory").size() == 3; }, 15000));
    EXPECT_EQ(requests("/device/people/directory")[2].body,
        R"({"display_name_prefix":"Zed","exchange":["inbound_only"],"sort":"directory","limit":20,"include_totals":true})");

    // Signing out forgets the filter and the search; the typed text stays.
    ASSERT_TRUE(run_until([&] { return refresh_enabled(people); }, 15000));
    // Reset in place: the page holds this same cell, so clearing it signs the page out.
    people->credential->reset();
    // Signed out, refresh is disabled and the list holds 20 rows, the same count as the limit sent
    // in the bodies above.
    ASSERT_TRUE(run_until([&] { return !refresh_enabled(people) && rows(directory.list.get()) == 20; }, 15000));
    // Toggle 2 is active again instead of toggle 1, while the entry keeps "  Zed " with its
    // spaces.
    EXPECT_TRUE(gtk_toggle_button_get_active(directory.toggles[2].second.get()));
    EXPECT_EQ(gtk_editable_get_text(GTK_EDITABLE(directory.search.get())), std::string("  Zed "));
}

// Each section fetches its data the first time it is shown and not on later shows; refresh
// refetches only the visible section's data.
TEST_F(PeoplePageTest, SectionsFetchOnceWhenFirstShown)
{
    script_sections();
    auto* people = start();
    ASSERT_TRUE(
        run_until([&] { return requests("/device/people/sources").size() == 1 && refresh_enabled(people); }, 15000));
    // Patterns is the section that asks for shape; its 6 rows come from that first fetch.
    show_canvas(people->page, "patterns");
    const auto& patterns = people->page.patterns;
    ASSERT_TRUE(run_until([&] { return rows(patterns.list.get()) == 6 && !text(patterns.title).empty(); }, 15000));
    EXPECT_EQ(text(patterns.title), "810 dated exchanges with 23 people over the last 91 days.");
    EXPECT_EQ(row_subtitle(patterns.list.get(), 4), "Ada Lovelace · 61 days · 240 messages");
    EXPECT_EQ(text(patterns.footer), "9 labelled · 14 unlabelled");
    shot("people-patterns");

    // Linking shows 3 rows from the sources answer fetched at start, with no new request, since
    // sources stays at 1 below.
    show_canvas(people->page, "linking");
    const auto& linking = people->page.linking;
    ASSERT_TRUE(run_until([&] { return rows(linking.list.get()) == 3; }, 15000));
    EXPECT_EQ(gtk_stack_get_visible_child_name(linking.stack.get()), std::string("loaded"));
    EXPECT_EQ(row_subtitle(linking.list.get(), 0), "40 people · 3 waiting");
    EXPECT_EQ(text(linking.footer), "");
    shot("people-linking");
    show_canvas(people->page, "patterns");
    show_canvas(people->page, "directory");
    // An unknown name leaves the visible section as it was, Directory here.
    show_canvas(people->page, "nowhere");
    EXPECT_EQ(visible_section(people->page.sections.get()), page::people::PeopleSection::Directory);
    EXPECT_EQ(requests("/device/people/shape").size(), 1u);
    EXPECT_EQ(requests("/device/people/sources").size(), 1u);
    EXPECT_EQ(requests("/device/people/directory").size(), 1u);

    // Refresh follows the visible section.
    show_canvas(people->page, "linking");
    ASSERT_TRUE(run_until([&] { return refresh_enabled(people); }, 15000));
    // A 503 for sources makes this refresh fail; the linking list keeps its 3 rows under a
    // revealed banner.
    script("GET", "/device/people/sources", "people/error-gone.json", 503);
    activate("win.refresh-people");
    ASSERT_TRUE(run_until([&] { return revealed(linking.banner); }, 15000));
    // Sources at 2 and shape at 1: the refresh asked only for the linking section's data.
    EXPECT_EQ(requests("/device/people/sources").size(), 2u);
    EXPECT_EQ(requests("/device/people/shape").size(), 1u);
    EXPECT_EQ(rows(linking.list.get()), 3u);
    shot("people-linking-failed-refresh");
}

// Picking a saved section before the page is ever shown must not fetch; showing the page then
// fetches the data for all three sections, not only the visible one.
TEST_F(PeoplePageTest, ShowingThePageOnPatternsFetchesAllThree)
{
    script_sections();
    open(1100, 760);
    auto* slot = window::slot_for_destination(*handles()->pages, "people");
    ASSERT_NE(slot, nullptr);
    auto* people = window::page_state<PeopleWindow>(*slot);
    *people->credential = core::SecretString("device-cred");
    // A saved section shown before the page is: nothing is asked yet.
    show_canvas(people->page, "patterns");
    EXPECT_EQ(visible_section(people->page.sections.get()), page::people::PeopleSection::Patterns);
    ASSERT_TRUE(people->controllers.patterns);
    EXPECT_FALSE(people->controllers.patterns->fetch().slot().loading());

    activate("win.nav-people");
    // Each section asks on its own worker: wait for all three.
    ASSERT_TRUE(run_until(
        [&] { return !text(people->page.patterns.title).empty() && requests("/device/people/sources").size() == 1; },
        15000));
    EXPECT_EQ(requests("/device/people/directory").size(), 1u);
    EXPECT_EQ(requests("/device/people/shape").size(), 1u);
}

// A failure on a section's first fetch: linking shows its "error" child with the banner down,
// while patterns shows "empty" with the banner up.
TEST_F(PeoplePageTest, EmptyDirectoryAndFailedFirstFetches)
{
    // An empty directory answer leads to the directory stack's "empty" child.
    script("POST", "/device/people/directory", "people/directory-empty.json");
    script("GET", "/device/people/sources", "people/error-gone.json", 500);
    script("GET", "/device/people/shape", "people/error-gone.json", 500);
    auto* people = start();
    const auto& directory = people->page.directory;
    ASSERT_TRUE(run_until(
        [&] { return gtk_stack_get_visible_child_name(directory.stack.get()) == std::string("empty"); }, 15000));
    shot("people-directory-empty");

    show_canvas(people->page, "linking");
    const auto& linking = people->page.linking;
    ASSERT_TRUE(run_until(
        [&] { return gtk_stack_get_visible_child_name(linking.stack.get()) == std::string("error"); }, 15000));
    EXPECT_FALSE(revealed(linking.banner));
    shot("people-linking-error");

    show_canvas(people->page, "patterns");
    const auto& patterns = people->page.patterns;
    ASSERT_TRUE(run_until([&] { return revealed(patterns.banner); }, 15000));
    EXPECT_EQ(gtk_stack_get_visible_child_name(patterns.stack.get()), std::string("empty"));
    EXPECT_EQ(adw_banner_get_title(patterns.banner.get()), std::string("Couldn't refresh — try Refresh above."));
    shot("people-patterns-failed");
}

// Covers a non-numeric id, a gone person (404), a person whose bare card loads but whose rhythm
// fails, and then sign-out from a person page.
TEST_F(PeoplePageTest, GonePersonAndSignOutReturnToTheSections)
{
    script_sections();
    script("GET", "/device/people/5/card", "people/error-gone.json", 404);
    script("GET", "/device/people/5/rhythm", "people/error-gone.json", 404);
    script("GET", "/device/people/9/card", "people/card-bare.json");
    script("GET", "/device/people/9/rhythm", "people/rhythm.json", 500);
    auto* people = start();
    ASSERT_TRUE(run_until([&] { return refresh_enabled(people); }, 15000));

    // Text that is no id shows the page but asks for nobody.
    g_action_activate(G_ACTION(people->page.open_person_action.get()), g_variant_new_string("12a"));
    ASSERT_TRUE(run_until([&] { return person_shown(people); }));
    // No path ending in /card was asked for, so "12a" started no card fetch.
    for (const auto& sent : api.requests())
        EXPECT_FALSE(sent.path.ends_with("/card")) << sent.path;
    activate("win.people-back");
    ASSERT_TRUE(run_until([&] { return !person_shown(people); }));

    g_action_activate(G_ACTION(people->page.open_person_action.get()), g_variant_new_string("5"));
    // After a 404 the person page is shown first, then it pops back to the sections on its own.
    ASSERT_TRUE(run_until([&] { return person_shown(people); }));
    ASSERT_TRUE(run_until([&] { return !person_shown(people); }, 15000));
    shot("people-person-gone");

    g_action_activate(G_ACTION(people->page.open_person_action.get()), g_variant_new_string("9"));
    const auto& person = people->page.person;
    ASSERT_TRUE(
        run_until([&] { return revealed(person.banner) && text(person.footer) == "Nothing recorded yet."; }, 15000));
    EXPECT_EQ(text(person.title), " ·  · no source vouches for this person yet");
    EXPECT_EQ(rows(person.exchange_list.get()), 0u);
    shot("people-person-partly-failed");

    // Signing out from the person page pops it, clears the title and disables refresh.
    people->credential->reset();
    ASSERT_TRUE(run_until([&] { return !person_shown(people); }, 15000));
    EXPECT_TRUE(run_until([&] { return text(person.title).empty() && !refresh_enabled(people); }, 15000));
}

} // namespace
} // namespace quendry::window::people
