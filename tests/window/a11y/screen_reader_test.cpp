// What a screen reader hears, read back over AT-SPI from the real window:
// the accessible names and descriptions the pages give their buttons, lists,
// entries, charts and badge.
#include "support/atspi.hpp"
#include "support/fake_api.hpp"
#include "support/screenshot.hpp"
#include "window/context.hpp"
#include "window/money/window_entry.hpp"
#include "window/today/window_entry.hpp"
#include "window/understory/window_entry.hpp"
#include "window/window_fixture.hpp"

#include <gtest/gtest.h>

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

} // namespace
} // namespace quendry::window
