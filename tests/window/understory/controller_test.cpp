#include "../window_fixture.hpp"
#include "support/fake_api.hpp"
#include "support/screenshot.hpp"
#include "support/temp_env.hpp"
#include "window/understory/controller.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quendry::window::understory {
namespace {

using namespace std::chrono;
using page::common::FetchStatus;

constexpr const char* TWIN = "/device/twin";
constexpr const char* HISTORY = "/device/animal/history";
constexpr const char* FINDINGS = "/device/understory/findings";
constexpr const char* BANNER = "Could not refresh. Showing your last update.";
const std::string STALE = " (Couldn't refresh — try Refresh above.)";

// The real controller and widgets against the fake API, ticked by hand.
class UnderstoryControllerTest : public test::IsolatedTest {
protected:
    void SetUp() override
    {
        env.set("TZ", "UTC");
        gtk_init();
        page = std::make_shared<UnderstoryPage>(build_page());
        controller = init_controller(nullptr, page, api.base_url(), credential, epoch, false, [this] { return now; });
        ASSERT_TRUE(controller);
    }
    void TearDown() override { controller->stop(); }

    void script(const char* path, const std::string& fixture, int status = 200, bool stall = false)
    {
        api.script("GET", path,
            test::Script {.status = status, .body = fixture.empty() ? "" : test::api_fixture(fixture), .stall = stall});
    }
    void script_all(const char* twin, const char* history, const char* findings, int twin_status = 200)
    {
        script(TWIN, twin, twin_status);
        script(HISTORY, history);
        script(FINDINGS, findings);
    }
    void sign_in(const char* credential_text = "cred-1") { *credential = core::SecretString(credential_text); }
    // Ticks until both fetches in flight are applied and drawn.
    bool wait_applied()
    {
        return test::run_until(
            [&] {
                controller->tick();
                return !controller->twin().loading() && !controller->findings().loading();
            },
            10000);
    }
    bool refresh_and_wait()
    {
        page_refresh();
        return wait_applied();
    }
    void page_refresh() { g_action_activate(G_ACTION(page->refresh_action.get()), nullptr); }

    static std::vector<std::string> titles(GtkWidget* container)
    {
        std::vector<std::string> out;
        for (auto* child = gtk_widget_get_first_child(container); child; child = gtk_widget_get_next_sibling(child))
            out.emplace_back(
                ADW_IS_PREFERENCES_ROW(child) ? adw_preferences_row_get_title(ADW_PREFERENCES_ROW(child)) : "");
        return out;
    }
    static std::vector<std::string> titles(GtkListBox* list) { return titles(GTK_WIDGET(list)); }
    static std::string banner(AdwBanner* banner)
    {
        return adw_banner_get_revealed(banner) ? adw_banner_get_title(banner) : "";
    }
    static std::string text(GtkLabel* label) { return gtk_label_get_text(label); }
    std::size_t requests(const char* path) const
    {
        std::size_t n = 0;
        for (const auto& r : api.requests())
            n += r.path == path;
        return n;
    }
    bool refresh_enabled() const { return g_action_get_enabled(G_ACTION(page->refresh_action.get())); }

    test::FakeApi api;
    CredentialCell credential = page::common::new_credential_cell();
    CredentialEpoch epoch = page::common::new_credential_epoch();
    std::shared_ptr<UnderstoryPage> page;
    std::shared_ptr<UnderstoryController> controller;
    memory::Instant now = memory::Instant {} + hours(1);
};

TEST_F(UnderstoryControllerTest, SignedOutShowsLoadingAndAsksNothing)
{
    script_all("understory/twin-full.json", "understory/history-full.json", "understory/findings-full.json");
    controller->tick();
    EXPECT_EQ(text(page->twin.header.subtitle.get()), "Loading…");
    EXPECT_EQ(text(page->twin.story_text.get()), "Loading…");
    EXPECT_EQ(titles(page->twin.readings_list.get()), (std::vector<std::string> {"Loading…"}));
    EXPECT_EQ(text(page->twin.place_title.get()), "Loading…");
    EXPECT_EQ(titles(page->twin.days.list.get()), std::vector<std::string>(3, ""));
    EXPECT_EQ(text(page->findings.status.get()), "Reading the findings…");
    EXPECT_EQ(titles(GTK_WIDGET(page->findings.rows.get())), std::vector<std::string>(2, ""));
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(page->twin.prompts.section)));
    EXPECT_FALSE(refresh_enabled());
    controller->on_shown();
    page_refresh();
    controller->tick();
    EXPECT_EQ(api.requests().size(), 0u);
}

TEST_F(UnderstoryControllerTest, ShowingLoadsTwinHistoryThenFindingsOnce)
{
    script_all("understory/twin-full.json", "understory/history-full.json", "understory/findings-full.json");
    sign_in();
    controller->tick();
    EXPECT_TRUE(refresh_enabled());
    controller->on_shown();
    controller->tick();
    EXPECT_TRUE(controller->twin().loading());
    EXPECT_FALSE(refresh_enabled());
    ASSERT_TRUE(wait_applied());
    EXPECT_EQ(controller->twin().status(), FetchStatus::Loaded);
    EXPECT_TRUE(refresh_enabled());

    // The findings are asked after the twin and history answered.
    auto sent = api.requests();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2].path, FINDINGS);
    for (const auto& r : sent)
        EXPECT_EQ(r.header("authorization"), "Bearer cred-1");

    EXPECT_EQ(banner(page->twin.banner.get()), "");
    EXPECT_EQ(text(page->twin.header.title.get()), "Fox");
    EXPECT_EQ(text(page->twin.header.subtitle.get()), "Playful after a long walk");
    EXPECT_EQ(text(page->twin.header.line.get()), "steps up · slept well");
    // Server text is shown as it came, never read as markup.
    EXPECT_EQ(text(page->twin.story_text.get()),
        "You walked more this week and slept a little longer. The <b>evenings</b> were quiet.");
    EXPECT_FALSE(gtk_label_get_use_markup(page->twin.story_text.get()));
    EXPECT_EQ(text(page->twin.story_updated.get()), "Updated on December 12, 2026.");
    EXPECT_EQ(text(page->twin.place_title.get()), "Home <i>office</i>");
    EXPECT_EQ(text(page->twin.place_detail.get()), "Recorded on December 12, 2026.");
    EXPECT_EQ(
        titles(page->twin.readings_list.get()), (std::vector<std::string> {"Resting heart rate", "hrv", "steps"}));
    EXPECT_EQ(titles(page->twin.days.list.get()),
        (std::vector<std::string> {
            "Sunday, December 13, 2026", "Saturday, December 12, 2026", "Friday, December 11, 2026", "someday"}));
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(page->twin.earlier_list.get())));
    // Two day groups: headings and lists.
    EXPECT_EQ(titles(GTK_WIDGET(page->twin.memories_box.get())).size(), 4u);

    EXPECT_EQ(text(page->findings.status.get()), "2 findings");
    auto rows = titles(GTK_WIDGET(page->findings.rows.get()));
    EXPECT_EQ(rows,
        (std::vector<std::string> {"You sleep longer after walking days",
            "Evenings with <b>friends</b> lift your next morning", "Still gathering"}));
    for (auto* child = gtk_widget_get_first_child(GTK_WIDGET(page->findings.rows.get())); child;
        child = gtk_widget_get_next_sibling(child))
        EXPECT_FALSE(adw_preferences_row_get_use_markup(ADW_PREFERENCES_ROW(child)));
    EXPECT_EQ(page->twin.prompts.shown->size(), 3u);
    EXPECT_EQ(page->twin.prompts.shown->at(0), "Why am I a fox today — steps up, slept well?");

    controller->on_shown();
    controller->tick();
    EXPECT_EQ(api.requests().size(), 3u);
}

TEST_F(UnderstoryControllerTest, TotalFailureBeforeAnySuccessThenAfterOne)
{
    script_all("understory/error-server.json", "", "", 500);
    script(HISTORY, "understory/error-server.json", 502);
    script(FINDINGS, "understory/error-server.json", 500);
    sign_in();
    controller->on_shown();
    ASSERT_TRUE(wait_applied());
    EXPECT_EQ(controller->twin().status(), FetchStatus::Failed);
    EXPECT_FALSE(controller->twin().has_data());
    EXPECT_EQ(banner(page->twin.banner.get()), "");
    EXPECT_EQ(text(page->twin.header.subtitle.get()), "No animal today." + STALE);
    EXPECT_EQ(titles(page->twin.days.list.get()), (std::vector<std::string> {"Couldn't load your days."}));
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(page->twin.days.retry.get())));
    EXPECT_EQ(text(page->findings.status.get()), "The evidence could not be read.");
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(page->findings.retry.get())));
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(page->twin.prompts.section)));
    EXPECT_TRUE(refresh_enabled());
    // A page is held now, even an empty one: showing it again asks nothing.
    controller->on_shown();
    controller->tick();
    EXPECT_EQ(requests(TWIN), 1u);

    script_all("understory/twin-full.json", "understory/history-full.json", "understory/findings-full.json");
    ASSERT_TRUE(refresh_and_wait());
    EXPECT_EQ(controller->twin().status(), FetchStatus::Loaded);
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(page->twin.days.retry.get())));

    script(TWIN, "understory/error-server.json", 500);
    script(HISTORY, "understory/error-server.json", 500);
    script(FINDINGS, "understory/error-server.json", 500);
    ASSERT_TRUE(refresh_and_wait());
    EXPECT_EQ(controller->twin().status(), FetchStatus::Failed);
    EXPECT_EQ(banner(page->twin.banner.get()), BANNER);
    EXPECT_EQ(text(page->twin.header.title.get()), "Fox");
    EXPECT_EQ(titles(page->twin.days.list.get()).size(), 5u);
    EXPECT_EQ(titles(page->twin.days.list.get()).back(), "Couldn't refresh — try Refresh above.");
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(page->twin.days.retry.get())));
    EXPECT_EQ(text(page->findings.status.get()), "2 findings");
    EXPECT_EQ(text(page->findings.detail.get()), "The evidence could not be read.");
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(page->findings.retry.get())));
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(page->twin.prompts.section)));
}

TEST_F(UnderstoryControllerTest, TwinFailureWithHistorySuccessRefreshesOnlyTheDays)
{
    script_all("understory/twin-full.json", "understory/history-empty.json", "understory/findings-gathering.json");
    sign_in();
    controller->on_shown();
    ASSERT_TRUE(wait_applied());
    EXPECT_EQ(titles(page->twin.days.list.get()), (std::vector<std::string> {"No days yet"}));
    EXPECT_EQ(text(page->findings.status.get()), "Nothing stands out yet.");

    script(TWIN, "understory/error-server.json", 500);
    script(HISTORY, "understory/history-full.json");
    ASSERT_TRUE(refresh_and_wait());
    EXPECT_EQ(controller->twin().status(), FetchStatus::Failed);
    EXPECT_EQ(banner(page->twin.banner.get()), BANNER);
    EXPECT_EQ(titles(page->twin.days.list.get()).size(), 4u);
    EXPECT_EQ(text(page->twin.header.subtitle.get()), "Playful after a long walk" + STALE);
}

TEST_F(UnderstoryControllerTest, PartialAnswerMarksOnlyItsSections)
{
    script_all("understory/twin-full.json", "understory/history-full.json", "understory/findings-full.json");
    sign_in();
    controller->on_shown();
    ASSERT_TRUE(wait_applied());
    script(TWIN, "understory/twin-partial.json");
    ASSERT_TRUE(refresh_and_wait());
    EXPECT_EQ(controller->twin().status(), FetchStatus::Loaded);
    EXPECT_EQ(banner(page->twin.banner.get()), "");
    EXPECT_EQ(text(page->twin.header.title.get()), "Seal");
    EXPECT_EQ(text(page->twin.header.subtitle.get()), "No animal today.");
    // The place was listed as unavailable: the older one stays, marked.
    EXPECT_EQ(text(page->twin.place_title.get()), "Home <i>office</i>");
    EXPECT_EQ(
        text(page->twin.place_detail.get()), "Recorded on December 12, 2026. Couldn't refresh — try Refresh above.");
    EXPECT_EQ(text(page->twin.story_text.get()),
        "You walked more this week and slept a little longer. The <b>evenings</b> were quiet." + STALE);
    EXPECT_EQ(titles(page->twin.readings_list.get()).back(), "Couldn't refresh — try Refresh above.");
}

TEST_F(UnderstoryControllerTest, QuickRefreshesApplyOnlyTheLast)
{
    script_all("understory/twin-full.json", "understory/history-full.json", "understory/findings-full.json");
    sign_in();
    controller->on_shown();
    ASSERT_TRUE(wait_applied());
    // The action is refused while loading; the stale number guards the rest.
    script(TWIN, "understory/twin-partial.json", 200, true);
    page_refresh();
    page_refresh();
    controller->tick();
    ASSERT_TRUE(api.wait_for_requests(5, 10s));
    EXPECT_EQ(requests(TWIN), 2u);
    api.release_stalls();
    ASSERT_TRUE(wait_applied());
    EXPECT_EQ(controller->twin().current_request(), 2u);
}

TEST_F(UnderstoryControllerTest, SignOutEmptiesThePageAndDropsTheLateAnswer)
{
    script_all("understory/twin-full.json", "understory/history-full.json", "understory/findings-full.json");
    sign_in();
    controller->on_shown();
    ASSERT_TRUE(wait_applied());
    script(TWIN, "understory/twin-partial.json", 200, true);
    page_refresh();
    controller->tick();
    ASSERT_TRUE(api.wait_for_requests(5, 10s));
    credential->reset();
    controller->tick();
    api.release_stalls();
    ASSERT_TRUE(test::run_until(
        [&] {
            controller->tick();
            return api.wait_for_answers(5, 0ms);
        },
        10000));
    controller->tick();
    EXPECT_FALSE(controller->twin().data());
    EXPECT_EQ(text(page->twin.header.subtitle.get()), "Loading…");
    EXPECT_EQ(text(page->twin.header.title.get()), "");
    EXPECT_EQ(text(page->findings.status.get()), "Reading the findings…");
    EXPECT_EQ(titles(page->twin.days.list.get()), std::vector<std::string>(3, ""));
    EXPECT_FALSE(refresh_enabled());
}

TEST_F(UnderstoryControllerTest, NewSignInRefetchesOnlyAPageThatHoldsData)
{
    script_all("understory/twin-full.json", "understory/history-full.json", "understory/findings-full.json");
    sign_in();
    controller->tick();
    epoch->fetch_add(1);
    controller->tick();
    EXPECT_EQ(api.requests().size(), 0u); // empty: waits for its "map"
    controller->on_shown();
    ASSERT_TRUE(wait_applied());
    epoch->fetch_add(1);
    controller->tick();
    EXPECT_TRUE(controller->twin().loading());
    ASSERT_TRUE(wait_applied());
    EXPECT_EQ(requests(TWIN), 2u);
}

// The page's pump drives the memory search: its typing pause is counted on
// the clock the page hands it, and a sign-out reaches it too.
TEST_F(UnderstoryControllerTest, PumpDrivesTheMemorySearchDebounce)
{
    sign_in();
    ASSERT_TRUE(controller->memory_search());
    auto searches = [&] {
        std::size_t n = 0;
        for (const auto& r : api.requests())
            n += r.method == "POST" && r.path == "/device/retrieval/memories/search";
        return n;
    };
    gtk_editable_set_text(GTK_EDITABLE(page->memory.search_entry.get()), "walks");
    controller->tick();
    now += milliseconds(399);
    controller->tick();
    EXPECT_EQ(searches(), 0u);
    now += milliseconds(1);
    controller->tick();
    ASSERT_TRUE(api.wait_for_requests(1, 10s));
    EXPECT_EQ(searches(), 1u);
}

// With no usable API address the page is built in full, but nothing is
// fetched and Refresh stays off.
class UnderstoryWithoutAddress : public test::IsolatedTest { };

TEST_F(UnderstoryWithoutAddress, PageBuiltRefreshDisabledNothingFetched)
{
    gtk_init();
    auto page = std::make_shared<UnderstoryPage>(build_page());
    auto credential = page::common::new_credential_cell();
    *credential = core::SecretString("cred");
    EXPECT_FALSE(init_controller(nullptr, page, std::nullopt, credential, nullptr, false));
    EXPECT_FALSE(init_controller(nullptr, page, std::string("not an address"), credential, nullptr, false));
    EXPECT_FALSE(g_action_get_enabled(G_ACTION(page->refresh_action.get())));
    EXPECT_STREQ(adw_navigation_page_get_title(page->page.get()), "Understory");
    auto* understory
        = adw_view_stack_get_page(page->stack.get(), adw_view_stack_get_child_by_name(page->stack.get(), "understory"));
    auto* memory
        = adw_view_stack_get_page(page->stack.get(), adw_view_stack_get_child_by_name(page->stack.get(), "memory"));
    ASSERT_TRUE(understory && memory);
    EXPECT_STREQ(adw_view_stack_page_get_title(understory), "Understory");
    EXPECT_STREQ(adw_view_stack_page_get_title(memory), "Memory");
    EXPECT_STREQ(gtk_label_get_text(page->twin.header.subtitle.get()), "");
}

} // namespace
} // namespace quendry::window::understory
