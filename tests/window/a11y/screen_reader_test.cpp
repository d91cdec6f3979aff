// What a screen reader hears, read back over AT-SPI from the real window:
// the accessible names and descriptions the pages give their buttons, lists,
// entries, charts and badge.
#include "support/atspi.hpp"
#include "support/fake_api.hpp"
#include "support/screenshot.hpp"
#include "window/context.hpp"
#include "window/money/window_entry.hpp"
#include "window/today/window_entry.hpp"
#include "window/ui_glue/toast.hpp"
#include "window/understory/window_entry.hpp"
#include "window/window_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace quendry::window {
namespace {

using test::AccessibleNode;
using test::nodes_named;
using test::run_until;

// Made before any widget, since GTK looks for its bus only once.
std::unique_ptr<test::AtspiReader>& reader()
{
    static std::unique_ptr<test::AtspiReader> made;
    return made;
}

class AtspiEnvironment : public ::testing::Environment {
public:
    void SetUp() override { reader() = test::AtspiReader::prepare(); }
    void TearDown() override { reader().reset(); }
};
[[maybe_unused]] const auto* const atspi_environment = ::testing::AddGlobalTestEnvironment(new AtspiEnvironment);

std::string describe(const std::vector<AccessibleNode>& nodes)
{
    std::string text;
    for (const auto& node : nodes)
        text += std::string(static_cast<std::size_t>(node.depth), ' ') + node.role + " \"" + node.name + "\""
            + (node.description.empty() ? "" : " (" + node.description + ")") + "\n";
    return text;
}

class ScreenReaderTest : public test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(reader());
        env.set("TZ", "UTC");
        env.set("QUENDRY_API_BASE_URL", api.base_url());
    }
    std::vector<AccessibleNode> walk() { return reader()->walk(); }

    test::FakeApi api;
};

TEST_F(ScreenReaderTest, FindingsButtonsMemoryListAndEntryAreNamedAsGiven)
{
    api.script("GET", "/device/twin", {.body = test::api_fixture("understory/twin-full.json")});
    api.script("GET", "/device/animal/history", {.body = test::api_fixture("understory/history-full.json")});
    api.script("GET", "/device/understory/findings", {.body = test::api_fixture("understory/findings-full.json")});
    open(1024, 760);
    auto* slot = slot_for_destination(*handles()->pages, "twin");
    auto* u = slot ? page_state<understory::UnderstoryWindow>(*slot) : nullptr;
    ASSERT_NE(u, nullptr);
    *u->credential = core::SecretString("device-cred");
    activate("win.nav-twin");
    ASSERT_TRUE(
        run_until([&] { return u->controller->findings().data() && !u->controller->findings().loading(); }, 15000));

    auto tree = walk();
    EXPECT_FALSE(nodes_named(tree, "Ask why: You sleep longer after walking days", "button").empty()) << describe(tree);
    EXPECT_EQ(nodes_named(tree, "Ask why: Evenings with <b>friends</b> lift your next morning", "button").size(), 1u);
    EXPECT_TRUE(nodes_named(tree, "Ask why", "button").empty());
    EXPECT_FALSE(nodes_named(tree, "Refresh", "button").empty());

    adw_view_stack_set_visible_child_name(u->page->stack.get(), "memory");
    tree = walk();
    EXPECT_FALSE(nodes_named(tree, "0 matches", "list").empty()) << describe(tree);
    bool entry_described = false;
    for (const auto& node : tree)
        entry_described |= node.description
            == "Searches what quendry currently remembers. Messages and email aren't searched from this computer.";
    EXPECT_TRUE(entry_described) << describe(tree);
}

TEST_F(ScreenReaderTest, TodaysRefreshAndArrangeButtonsAreNamed)
{
    api.script("GET", "/device/today", {.body = test::api_fixture("today-full.json")});
    open(1024, 760);
    activate("win.nav-today");
    auto* today = today::today_of(window_);
    ASSERT_NE(today, nullptr);
    *today->credential = core::SecretString("device-cred");
    std::size_t arrange = 0;
    ASSERT_TRUE(run_until(
        [&] {
            arrange = 0;
            for (auto* button : test::find_all(GTK_WIDGET(window_), GTK_TYPE_BUTTON)) {
                const char* tip = gtk_widget_get_tooltip_text(button);
                arrange += gtk_widget_is_visible(button) && tip && std::string_view(tip).starts_with("Arrange ");
            }
            return arrange > 0;
        },
        15000));
    auto tree = walk();
    std::size_t named = 0;
    for (const auto& node : tree)
        named += node.role == "button" && node.name.starts_with("Arrange ")
            && node.name.find(" of ") != std::string::npos;
    EXPECT_EQ(named, arrange) << describe(tree);
    EXPECT_FALSE(nodes_named(tree, "Refresh", "button").empty()) << describe(tree);
}

TEST_F(ScreenReaderTest, TheSidebarBadgeNamesItsCountAndDescribesItsRow)
{
    open(1024, 760);
    const auto& badge = handles()->context->badge;
    sidebar::set_attention_badge(badge, 3);
    auto tree = walk();
    EXPECT_EQ(nodes_named(tree, "3 sources need attention").size(), 1u) << describe(tree);
    std::size_t described = 0;
    for (const auto& node : tree)
        described += node.description == "3 sources need attention";
    EXPECT_EQ(described, 1u) << describe(tree);

    sidebar::set_attention_badge(badge, 0);
    tree = walk();
    for (const auto& node : tree) {
        EXPECT_EQ(node.name.find("need attention"), std::string::npos) << node.role;
        EXPECT_EQ(node.description.find("need attention"), std::string::npos) << node.role;
    }
}

// What a screen reader hears while Tab and the arrow keys move the focus
// through the sidebar: no row but the shown page's is ever selected, until
// Enter opens the row in focus.
TEST_F(ScreenReaderTest, TheSidebarSelectsOnlyTheShownPageAsTheFocusMoves)
{
    open(1024, 760);
    press("alt+2");
    auto* today = gtk_list_box_get_row_at_index(handles()->primary_list.get(), 0);
    ASSERT_TRUE(gtk_widget_grab_focus(GTK_WIDGET(today)));
    auto selected = [&] {
        std::vector<std::string> names;
        for (const auto& node : walk())
            if (node.selected && node.role == "list item") names.push_back(node.name);
        return names;
    };
    EXPECT_EQ(selected(), std::vector<std::string> {"Understory"});
    reader()->take_state_events();

    for (const char* key : {"Down", "Down", "Down", "End", "Tab", "Down", "shift+Tab", "Home"})
        press(key);
    const auto tree = walk();
    std::set<std::string> became_selected;
    for (const auto& event : reader()->take_state_events()) {
        if (!event.starts_with("selected 1 ")) continue;
        std::string name = event;
        for (const auto& node : tree)
            if (event.ends_with(" " + node.path)) name = node.name;
        became_selected.insert(name);
    }
    // The shown page's row may be said to be selected again as the focus
    // lands on it; no other row is.
    EXPECT_TRUE(std::ranges::all_of(became_selected, [](const std::string& name) { return name == "Understory"; }))
        << testing::PrintToString(became_selected);
    EXPECT_EQ(selected(), std::vector<std::string> {"Understory"});

    // Enter opens the row in focus, and only then is it selected.
    auto* focus = gtk_root_get_focus(GTK_ROOT(window_));
    auto* row = focus ? gtk_widget_get_ancestor(focus, ADW_TYPE_PREFERENCES_ROW) : nullptr;
    ASSERT_NE(row, nullptr);
    const std::string focused = adw_preferences_row_get_title(ADW_PREFERENCES_ROW(row));
    EXPECT_NE(focused, "Understory");
    press("Return");
    EXPECT_EQ(selected(), std::vector<std::string> {focused});
}

TEST_F(ScreenReaderTest, MoneyPromptsAndChartAreNamed)
{
    api.script("GET", "/device/money/overview", {.body = test::api_fixture("money/overview-negative.json")});
    api.script("GET", "/device/money/accounts", {.body = test::api_fixture("money/accounts-liabilities.json")});
    api.script("GET", "/device/money/spending", {.body = test::api_fixture("money/spending-november.json")});
    api.script("GET", "/device/money/recurring", {.body = test::api_fixture("money/recurring-forecast.json")});
    open(1024, 760);
    auto* slot = slot_for_destination(*handles()->pages, "money");
    auto* money = slot ? page_state<money::MoneyWindow>(*slot) : nullptr;
    ASSERT_NE(money, nullptr);
    *money->credential = core::SecretString("device-cred");
    activate("win.nav-money");
    const auto& overview = money->page.overview;
    ASSERT_TRUE(run_until([&] { return !overview.prompts.shown->empty(); }, 10000));

    auto tree = walk();
    for (const auto& question : *overview.prompts.shown)
        EXPECT_EQ(nodes_named(tree, question, "button").size(), 1u) << question << "\n" << describe(tree);
    auto chart = nodes_named(tree, "Net worth chart");
    ASSERT_EQ(chart.size(), 1u) << describe(tree);
    EXPECT_EQ(chart[0].role, "image");
    EXPECT_NE(chart[0].description.find("\u2212"), std::string::npos) << chart[0].description;
    EXPECT_FALSE(nodes_named(tree, "Refresh", "button").empty());
}

// A toast shows its text in a label of its own so that a long text wraps;
// a screen reader must still hear that whole text when the toast appears,
// once, and a toast waiting behind another must not speak before it shows.
TEST_F(ScreenReaderTest, EveryToastSpeaksItsWholeTextOnceWhenItAppears)
{
    open(1024, 760);
    auto* overlay = handles()->context->toast_overlay.get();
    ASSERT_NE(overlay, nullptr);
    ASSERT_TRUE(run_until([&] { return reader()->joined(); }, 10000));
    reader()->take_announcements();

    const std::string brief = "Copied to clipboard";
    std::string long_text = "The local copy could not be moved to the folder you chose, because ";
    while (long_text.size() < 200)
        long_text += "the disk is full ";
    long_text.resize(199);
    long_text += ".";
    ASSERT_EQ(long_text.size(), 200u);

    std::vector<std::string> heard;
    auto count_of = [&](const std::string& text) { return std::ranges::count(heard, text); };
    auto listen = [&](const std::string& text) {
        return run_until([&] {
            auto more = reader()->take_announcements();
            heard.insert(heard.end(), more.begin(), more.end());
            return count_of(text) > 0;
        });
    };

    core::gobj::Ref<AdwToast> first = core::gobj::retain(ui_glue::plain_toast(brief));
    adw_toast_overlay_add_toast(overlay, first.get());
    // The second waits in the queue until the first is gone.
    core::gobj::Ref<AdwToast> second = core::gobj::retain(ui_glue::plain_toast(long_text));
    adw_toast_overlay_add_toast(overlay, second.get());
    ASSERT_TRUE(listen(brief)) << "heard " << heard.size() << " announcements";
    EXPECT_EQ(count_of(long_text), 0);
    shot("toast-brief");

    adw_toast_dismiss(first.get());
    ASSERT_TRUE(listen(long_text));
    shot("toast-long");
    // A last toast closes the record: what the first two made is heard
    // before it.
    const std::string last = "Export cancelled";
    ui_glue::show_toast(overlay, last);
    adw_toast_dismiss(second.get());
    ASSERT_TRUE(listen(last));
    EXPECT_EQ(count_of(brief), 1);
    EXPECT_EQ(count_of(long_text), 1);
    for (const auto& said : heard) {
        if (said == brief || said == long_text || said == last) continue;
        EXPECT_EQ(said.find(brief), std::string::npos) << said;
        EXPECT_EQ(said.find(long_text.substr(0, 40)), std::string::npos) << said;
    }
}

} // namespace
} // namespace quendry::window
