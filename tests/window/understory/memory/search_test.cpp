// The memory search area and the "Saved memory" page in a real window under
// Xvfb, against the loopback API, with a clock the test moves. The host is
// the smallest shape the Understory page gives them: a navigation view
// whose root page holds a view stack with a "memory" tab.
#include "support/fake_api.hpp"
#include "support/patience.hpp"
#include "support/screenshot.hpp"
#include "support/temp_env.hpp"
#include "window/ui_glue/kit.hpp"
#include "window/understory/memory/controller.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace quendry::window::understory::memory {
namespace {

using namespace std::chrono_literals;
using core::gobj::Ref;
const std::string SEARCH = "/device/retrieval/memories/search";
const std::string EVIDENCE = "/device/retrieval/memories/evidence";

class ToolkitEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_TRUE(gtk_init_check());
        adw_init();
        g_object_set(gtk_settings_get_default(), "gtk-enable-animations", FALSE, nullptr);
    }
};
[[maybe_unused]] const auto* const toolkit = ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

std::string label_text(const Ref<GtkLabel>& label)
{
    return gtk_label_get_text(label.get());
}

bool shown(const auto& widget)
{
    return gtk_widget_get_visible(GTK_WIDGET(widget.get()));
}

std::vector<AdwActionRow*> rows(GtkListBox* list)
{
    std::vector<AdwActionRow*> found;
    for (auto* child = gtk_widget_get_first_child(GTK_WIDGET(list)); child; child = gtk_widget_get_next_sibling(child))
        if (ADW_IS_ACTION_ROW(child)) found.push_back(ADW_ACTION_ROW(child));
    return found;
}

class MemorySearchWindow : public test::IsolatedTest {
protected:
    void SetUp() override
    {
        *credential = core::SecretString("cred-7");
        api.script("POST", SEARCH, {.body = test::api_fixture("understory/memory/search-hits.json")});
        api.script("POST", EVIDENCE, {.body = test::api_fixture("understory/memory/evidence.json")});

        navigation = Ref<AdwNavigationView>::sink(ADW_NAVIGATION_VIEW(adw_navigation_view_new()));
        widgets = build_memory_widgets(navigation.get());
        auto* column = ui_glue::vertical_box(16);
        gtk_box_append(column, GTK_WIDGET(widgets.area.get()));
        auto* clamp = adw_clamp_new();
        adw_clamp_set_maximum_size(ADW_CLAMP(clamp), 840);
        adw_clamp_set_child(ADW_CLAMP(clamp), GTK_WIDGET(column));
        auto* scrolled = gtk_scrolled_window_new();
        gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
        gtk_widget_set_vexpand(scrolled, TRUE);
        ui_glue::set_margins(scrolled, 16);
        gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scrolled), clamp);
        auto* tab = ui_glue::vertical_box(0);
        gtk_box_append(tab, GTK_WIDGET(widgets.banner.get()));
        gtk_box_append(tab, scrolled);

        stack = Ref<AdwViewStack>::sink(ADW_VIEW_STACK(adw_view_stack_new()));
        adw_view_stack_add_named(stack.get(), GTK_WIDGET(ui_glue::text_label("The days")), "understory");
        adw_view_stack_add_named(stack.get(), GTK_WIDGET(tab), "memory");
        adw_view_stack_set_visible_child_name(stack.get(), "memory");
        auto* toolbar = adw_toolbar_view_new();
        adw_toolbar_view_add_top_bar(ADW_TOOLBAR_VIEW(toolbar), adw_header_bar_new());
        adw_toolbar_view_set_content(ADW_TOOLBAR_VIEW(toolbar), GTK_WIDGET(stack.get()));
        adw_navigation_view_add(navigation.get(), adw_navigation_page_new(toolbar, "Understory"));

        window = Ref<GtkWidget>::sink(adw_window_new());
        gtk_window_set_default_size(GTK_WINDOW(window.get()), 720, 720);
        adw_window_set_content(ADW_WINDOW(window.get()), GTK_WIDGET(navigation.get()));
        gtk_window_present(GTK_WINDOW(window.get()));
        EXPECT_TRUE(test::run_until([&] { return gtk_widget_get_mapped(window.get()); }));
        EXPECT_TRUE(test::wait_for_frame(window.get()));

        controller = build_memory_controller(widgets, api.base_url(), credential, [this] { return now; });
        ASSERT_TRUE(controller);
        tick();
    }
    void TearDown() override
    {
        if (controller) shutdown_memory_search(*controller);
        controller.reset();
        gtk_window_destroy(GTK_WINDOW(window.get()));
        test::drain_pending();
    }

    void tick(bool page_stale = false) { memory_tick(controller, widgets, now, page_stale); }
    // Ticks the pump (time standing still) until `done` holds.
    bool tick_until(const std::function<bool()>& done, bool page_stale = false)
    {
        return test::run_until(
            [&] {
                tick(page_stale);
                return done();
            },
            10000);
    }
    void type(const char* text) { gtk_editable_set_text(GTK_EDITABLE(widgets.search_entry.get()), text); }
    void enter() { g_signal_emit_by_name(widgets.search_entry.get(), "activate"); }
    // Types, lets the pause pass and waits for the list to be drawn.
    bool search_for(const char* text, std::size_t requests_after)
    {
        type(text);
        now += 400ms;
        return tick_until([&] {
            return api.requests().size() == requests_after && !controller->search.search().loading
                && controller->rendered_search == controller->search.search().render_generation;
        });
    }
    std::string status() const { return gtk_label_get_text(widgets.status.get()); }
    bool evidence_visible() const { return evidence_showing(widgets); }
    std::string evidence_child() const { return gtk_stack_get_visible_child_name(widgets.evidence.stack.get()); }
    void open_row(int index)
    {
        auto* row = gtk_list_box_get_row_at_index(widgets.results.get(), index);
        ASSERT_TRUE(row);
        // As a click or Return does: the list passes it on only for a row
        // that is activatable.
        EXPECT_TRUE(gtk_widget_activate(GTK_WIDGET(row)));
    }
    std::vector<std::string> sent(const std::string& key) const
    {
        std::vector<std::string> texts;
        const auto& path = key == "ref" ? EVIDENCE : SEARCH;
        for (const auto& request : api.requests()) {
            if (request.raw_path == path) texts.push_back(nlohmann::json::parse(request.body).at(key));
        }
        return texts;
    }
    void screenshot(const char* name)
    {
        EXPECT_TRUE(test::wait_for_frame(window.get()));
        EXPECT_FALSE(test::save_screenshot(window.get(), name).empty());
    }

    test::FakeApi api;
    page::common::CredentialCell credential = page::common::new_credential_cell();
    page::understory::memory::Instant now = page::understory::memory::Instant {} + 1h;
    Ref<AdwNavigationView> navigation;
    Ref<AdwViewStack> stack;
    Ref<GtkWidget> window;
    MemoryWidgets widgets;
    MemoryControllerPtr controller;
};

TEST_F(MemorySearchWindow, BeforeAnySearchTheListExplainsItself)
{
    EXPECT_EQ(
        status(), "Searches what quendry currently remembers. Messages and email aren't searched from this computer.");
    EXPECT_TRUE(rows(widgets.results.get()).empty());
    EXPECT_FALSE(shown(widgets.detail));
    EXPECT_FALSE(shown(widgets.retry));
    EXPECT_FALSE(adw_banner_get_revealed(widgets.banner.get()));
    EXPECT_STREQ(gtk_search_entry_get_placeholder_text(widgets.search_entry.get()), "Search your memories");
    screenshot("memory-search-idle");
}

TEST_F(MemorySearchWindow, TypingWaitsForThePauseThenListsTheMatchesLiterally)
{
    type("swim");
    now += 399ms;
    tick();
    // Nothing went to the worker, so nothing can reach the server.
    EXPECT_FALSE(controller->search.search().loading);
    EXPECT_TRUE(api.requests().empty());
    ASSERT_TRUE(search_for("swim", 1));
    EXPECT_EQ(sent("text"), std::vector<std::string> {"swim"});
    EXPECT_EQ(status(), "3 matches");
    auto listed = rows(widgets.results.get());
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_STREQ(adw_preferences_row_get_title(ADW_PREFERENCES_ROW(listed[1])),
        "Your sister <b>Maya</b> lives in Lisbon & visits in spring.");
    for (auto* row : listed)
        EXPECT_FALSE(adw_preferences_row_get_use_markup(ADW_PREFERENCES_ROW(row)));
    EXPECT_STREQ(adw_action_row_get_subtitle(listed[0]), "March 4, 2025");
    EXPECT_STREQ(adw_action_row_get_subtitle(listed[1]), "2025-03-04T10:00:00Z");
    EXPECT_FALSE(shown(widgets.detail));
    screenshot("memory-search-results");
}

TEST_F(MemorySearchWindow, ATruncatedListShowsEveryRowAndTheSentence)
{
    api.script("POST", SEARCH, {.body = test::api_fixture("understory/memory/search-truncated.json")});
    ASSERT_TRUE(search_for("walk", 1));
    EXPECT_EQ(rows(widgets.results.get()).size(), 40u);
    EXPECT_EQ(status(), "40 matches");
    EXPECT_TRUE(shown(widgets.detail));
    EXPECT_EQ(label_text(widgets.detail), "Showing the first 30 matches. Add more words to narrow it.");
    screenshot("memory-search-truncated");
}

TEST_F(MemorySearchWindow, EnterOnListedMatchesMovesToTheFirstAndSendsNothing)
{
    ASSERT_TRUE(search_for("swim", 1));
    enter();
    test::drain_pending();
    now += 2s;
    tick();
    EXPECT_FALSE(controller->search.search().loading);
    EXPECT_EQ(api.requests().size(), 1u);
    auto* first = GTK_WIDGET(gtk_list_box_get_row_at_index(widgets.results.get(), 0));
    EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(window.get())), first);

    type("swim more");
    enter();
    ASSERT_TRUE(tick_until([&] { return api.requests().size() == 2 && !controller->search.search().loading; }));
    // The pending text was sent by Enter; the pause sends nothing more.
    now += 2s;
    tick();
    EXPECT_FALSE(controller->search.search().loading);
    EXPECT_EQ(sent("text"), (std::vector<std::string> {"swim", "swim more"}));
}

TEST_F(MemorySearchWindow, AFailureOffersTryAgainWhichRepeatsTheLastQuery)
{
    api.script("POST", SEARCH, {.status = 500, .body = R"({"detail":""})"});
    ASSERT_TRUE(search_for("tea", 1));
    EXPECT_EQ(status(), "Couldn't search your memories. Try again.");
    EXPECT_TRUE(shown(widgets.retry));
    EXPECT_TRUE(rows(widgets.results.get()).empty());
    EXPECT_FALSE(adw_banner_get_revealed(widgets.banner.get()));
    screenshot("memory-search-failed");

    api.script("POST", SEARCH, {.body = test::api_fixture("understory/memory/search-hits.json")});
    gtk_editable_set_text(GTK_EDITABLE(widgets.search_entry.get()), "coffee");
    g_signal_emit_by_name(widgets.retry.get(), "clicked");
    ASSERT_TRUE(tick_until([&] { return rows(widgets.results.get()).size() == 3; }));
    EXPECT_EQ(sent("text"), (std::vector<std::string> {"tea", "tea"}));
    EXPECT_FALSE(shown(widgets.retry));
}

TEST_F(MemorySearchWindow, OfflineRaisesTheNoticeUntilTheNextDraw)
{
    std::string base;
    {
        test::FakeApi gone;
        base = gone.base_url();
    }
    shutdown_memory_search(*controller);
    controller = build_memory_controller(widgets, base, credential, [this] { return now; });
    tick();
    type("tea");
    now += 400ms;
    ASSERT_TRUE(tick_until([&] { return adw_banner_get_revealed(widgets.banner.get()); }));
    EXPECT_STREQ(
        adw_banner_get_title(widgets.banner.get()), "You're offline. Search will work again when you reconnect.");
    EXPECT_TRUE(shown(widgets.retry));
    screenshot("memory-search-offline");

    type("");
    tick(true);
    EXPECT_TRUE(adw_banner_get_revealed(widgets.banner.get()));
    EXPECT_STREQ(adw_banner_get_title(widgets.banner.get()), "Could not refresh. Showing your last update.");
    type("t");
    type("");
    tick(false);
    EXPECT_FALSE(adw_banner_get_revealed(widgets.banner.get()));
}

TEST_F(MemorySearchWindow, TooManySearchesHasNoTryAgain)
{
    api.script("POST", SEARCH, {.status = 429, .body = R"({"detail":"slow down"})"});
    ASSERT_TRUE(search_for("tea", 1));
    EXPECT_EQ(status(), "Too many searches. Wait a moment and try again.");
    EXPECT_FALSE(shown(widgets.retry));
}

TEST_F(MemorySearchWindow, EscapeEmptiesTheEntryAndDropsTheSearchInFlight)
{
    api.script("POST", SEARCH, {.body = test::api_fixture("understory/memory/search-hits.json"), .stall = true});
    type("tea");
    now += 400ms;
    tick();
    ASSERT_TRUE(api.wait_for_requests(1, test::patience(10s)));
    tick();
    EXPECT_EQ(status(), "Searching…");
    g_signal_emit_by_name(widgets.search_entry.get(), "stop-search");
    EXPECT_STREQ(gtk_editable_get_text(GTK_EDITABLE(widgets.search_entry.get())), "");
    api.release_stalls();
    api.wait_for_answers(1, test::patience(10s));
    for (int i = 0; i < 10; ++i) {
        tick();
        test::wait_for_frame(window.get());
    }
    EXPECT_TRUE(rows(widgets.results.get()).empty());
    EXPECT_EQ(
        status(), "Searches what quendry currently remembers. Messages and email aren't searched from this computer.");
}

TEST_F(MemorySearchWindow, TheSavedMemoryPageInItsStates)
{
    ASSERT_TRUE(search_for("swim", 1));
    api.script("POST", EVIDENCE, {.body = test::api_fixture("understory/memory/evidence.json"), .stall = true});
    open_row(0);
    ASSERT_TRUE(test::run_until([&] { return evidence_visible(); }));
    EXPECT_EQ(evidence_child(), "opening");
    EXPECT_STREQ(adw_navigation_page_get_title(widgets.evidence.page.get()), "Saved memory");
    screenshot("memory-evidence-loading");

    api.release_stalls();
    ASSERT_TRUE(tick_until([&] { return evidence_child() == "loaded"; }));
    EXPECT_EQ(label_text(widgets.evidence.learned), "Learned on March 4, 2025.");
    EXPECT_TRUE(label_text(widgets.evidence.text).starts_with("You swim on Tuesday mornings"));
    EXPECT_FALSE(shown(widgets.evidence.note));
    EXPECT_EQ(sent("ref").back(), "mem-17");
    screenshot("memory-evidence-loaded");

    // Leaving and opening a shortened memory whose text looks like markup.
    adw_navigation_view_pop(navigation.get());
    ASSERT_TRUE(test::run_until([&] { return !evidence_visible(); }));
    EXPECT_EQ(controller->search.evidence().status, page::understory::memory::EvidenceStatus::Idle);
    api.script("POST", EVIDENCE, {.body = test::api_fixture("understory/memory/evidence-shortened.json")});
    open_row(1);
    EXPECT_EQ(evidence_child(), "opening");
    EXPECT_EQ(label_text(widgets.evidence.text), "");
    ASSERT_TRUE(tick_until([&] { return evidence_child() == "loaded"; }));
    EXPECT_EQ(label_text(widgets.evidence.text), "Your sister <b>Maya</b> lives in Lisbon & visits in spring…");
    EXPECT_FALSE(gtk_label_get_use_markup(widgets.evidence.text.get()));
    EXPECT_EQ(label_text(widgets.evidence.learned), "Learned on 2025-03-04T10:00:00Z.");
    EXPECT_TRUE(shown(widgets.evidence.note));
    EXPECT_EQ(sent("ref").back(), "mem/42?x");
    screenshot("memory-evidence-shortened");
}

TEST_F(MemorySearchWindow, AMemoryGoneAndAFailedOneWithTryAgain)
{
    ASSERT_TRUE(search_for("swim", 1));
    api.script("POST", EVIDENCE, {.status = 404, .body = test::api_fixture("understory/memory/error-gone.json")});
    open_row(2);
    ASSERT_TRUE(tick_until([&] { return evidence_child() == "message"; }));
    EXPECT_EQ(sent("ref").back(), "");
    EXPECT_EQ(label_text(widgets.evidence.message),
        "This memory is no longer available. It may have been replaced or ended.");
    EXPECT_FALSE(shown(widgets.evidence.retry));
    screenshot("memory-evidence-gone");

    api.script(
        "POST", EVIDENCE, {.status = 429, .body = test::api_fixture("understory/memory/error-rate-limited.json")});
    g_signal_emit_by_name(widgets.evidence.retry.get(), "clicked");
    ASSERT_TRUE(tick_until([&] { return shown(widgets.evidence.retry); }));
    EXPECT_EQ(label_text(widgets.evidence.message), "Couldn't open this memory. Try again.");
    screenshot("memory-evidence-failed");

    api.script("POST", EVIDENCE, {.body = test::api_fixture("understory/memory/evidence.json")});
    g_signal_emit_by_name(widgets.evidence.retry.get(), "clicked");
    ASSERT_TRUE(tick_until([&] { return evidence_child() == "loaded"; }));
    EXPECT_EQ(label_text(widgets.evidence.message), "");
    EXPECT_FALSE(shown(widgets.evidence.retry));
    EXPECT_EQ(sent("ref").size(), 3u);
}

TEST_F(MemorySearchWindow, SigningOutLeavesTheSavedMemoryAndEmptiesTheList)
{
    ASSERT_TRUE(search_for("swim", 1));
    open_row(0);
    ASSERT_TRUE(tick_until([&] { return evidence_child() == "loaded"; }));
    ASSERT_TRUE(evidence_visible());
    credential->reset();
    tick();
    ASSERT_TRUE(test::run_until([&] { return !evidence_visible(); }));
    EXPECT_TRUE(rows(widgets.results.get()).empty());
    EXPECT_EQ(controller->search.evidence().status, page::understory::memory::EvidenceStatus::Idle);
    EXPECT_EQ(
        status(), "Searches what quendry currently remembers. Messages and email aren't searched from this computer.");

    // Signed out, Enter and the pause send nothing.
    type("tea");
    enter();
    now += 1s;
    tick();
    EXPECT_EQ(api.requests().size(), 2u);
}

TEST_F(MemorySearchWindow, FindLeavesTheSavedMemoryAndShowsTheMemoryTab)
{
    ASSERT_TRUE(search_for("swim", 1));
    open_row(0);
    ASSERT_TRUE(test::run_until([&] { return evidence_visible(); }));
    adw_view_stack_set_visible_child_name(stack.get(), "understory");
    memory_find(widgets, stack.get(), true);
    ASSERT_TRUE(test::run_until([&] { return !evidence_visible(); }));
    EXPECT_STREQ(adw_view_stack_get_visible_child_name(stack.get()), "memory");
    auto* entry = GTK_WIDGET(widgets.search_entry.get());
    EXPECT_TRUE(test::run_until([&] {
        auto* focus = gtk_window_get_focus(GTK_WINDOW(window.get()));
        return focus && (focus == entry || gtk_widget_is_ancestor(focus, entry));
    }));
    // The whole query is selected, so typing replaces it.
    EXPECT_TRUE(test::run_until([&] {
        int start = -1, end = -1;
        return gtk_editable_get_selection_bounds(GTK_EDITABLE(entry), &start, &end) && start == 0 && end == 4;
    }));
}

TEST(MemoryController, NoneWithoutAUsableAddress)
{
    auto navigation = Ref<AdwNavigationView>::sink(ADW_NAVIGATION_VIEW(adw_navigation_view_new()));
    auto widgets = build_memory_widgets(navigation.get());
    auto credential = page::common::new_credential_cell();
    EXPECT_FALSE(build_memory_controller(widgets, std::nullopt, credential));
    EXPECT_FALSE(build_memory_controller(widgets, std::string("file:///etc"), credential));
    memory_tick(nullptr, widgets, {}, true);
    EXPECT_FALSE(adw_banner_get_revealed(widgets.banner.get()));
}

} // namespace
} // namespace quendry::window::understory::memory
