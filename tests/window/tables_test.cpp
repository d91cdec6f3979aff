/*
 * Checks the static tables behind navigation, refresh actions and the keyboard shortcuts window,
 * without building a window. Destinations are checked for their split and order, for lookup by
 * exact id, and for the nav action each row derives. Refresh lookups are checked row by row,
 * including unknown ids, and the shortcuts markup is checked for escaping, layout and the order of
 * its entries.
 */
#include "app/shortcuts_text.hpp"
#include "window/destination.hpp"
#include "window/page_table.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

using namespace quendry;

namespace {

// Copies each destination's id into a string, so the results can be compared with plain vector
// equality.
std::vector<std::string> ids_of(std::span<const window::Destination* const> rows)
{
    std::vector<std::string> ids;
    for (const auto* row : rows)
        ids.emplace_back(row->id);
    return ids;
}

} // namespace

TEST(Destinations, SplitIntoEightPrimaryAndTwoUtilityRowsInRegistryOrder)
{
    EXPECT_EQ(ids_of(window::primary_destinations()),
        (std::vector<std::string> {"today", "twin", "calendar", "people", "map", "data", "money", "chat"}));
    EXPECT_EQ(ids_of(window::utility_destinations()), (std::vector<std::string> {"sources", "settings"}));
    EXPECT_EQ(window::destination_by_id("chat")->accelerator, "<Alt>0");
    // Lookup is case sensitive, so "Money" matches no row.
    EXPECT_EQ(window::destination_by_id("Money"), nullptr);
    // Every registry row's bare action name is "nav-" followed by its id.
    for (const auto& row : window::DESTINATIONS)
        EXPECT_EQ("nav-" + std::string(row.id), window::bare_nav_action(row));
}

TEST(RefreshActions, TableRows)
{
    // expected is nullopt for pages without a refresh action and for ids that match no row. The
    // last three cases show that matching is exact, with no case folding and no prefix match.
    struct Case {
        const char* id;
        bool secondary;
        std::optional<std::string_view> expected;
    };
    const Case cases[] = {
        {"today", false, "win.refresh"},
        {"today", true, "win.refresh"},
        {"twin", false, "win.refresh-twin"},
        {"data", false, "win.refresh-data"},
        {"data", true, "win.refresh-dataset"},
        {"money", false, "win.refresh-money"},
        {"money", true, "win.refresh-money-sheet"},
        {"chat", false, std::nullopt},
        {"chat", true, std::nullopt},
        {"settings", false, std::nullopt},
        {"sources", true, "win.refresh-sources"},
        {"Today", false, std::nullopt},
        {"", false, std::nullopt},
        {"todayx", false, std::nullopt},
    };
    for (const auto& c : cases) {
        // Streaming the id and the flag labels a failure with the case that caused it.
        EXPECT_EQ(window::refresh_action_for_page(c.id, c.secondary), c.expected) << c.id << " " << c.secondary;
    }
}

TEST(ShortcutsText, EscapesAmpersandFirstSoEntitiesAreNotDoubled)
{
    // & is replaced before < and >, so the & in a produced &lt; is not escaped again. Input that
    // already contains &lt; still has its & escaped.
    EXPECT_EQ(app::escape_markup("a & <b>"), "a &amp; &lt;b&gt;");
    EXPECT_EQ(app::escape_markup("&lt;"), "&amp;lt;");
    EXPECT_EQ(app::shortcut_entry_xml("Find & go", "<Primary>f"),
        "<child><object class=\"GtkShortcutsShortcut\"><property name=\"title\">Find &amp; go</property>"
        "<property name=\"accelerator\">&lt;Primary&gt;f</property></object></child>");
}

TEST(ShortcutsText, ListsNineGeneralAndTenNavigationEntriesInOrder)
{
    auto text = app::shortcuts_interface_text();
    EXPECT_TRUE(text.starts_with("<interface><object class=\"GtkShortcutsWindow\" id=\"shortcuts\">"
                                 "<property name=\"modal\">1</property><child><object class=\"GtkShortcutsSection\">"
                                 "<property name=\"section-name\">shortcuts</property>"
                                 "<property name=\"max-height\">12</property>"));
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(text.find("<?xml"), std::string::npos);

    // Captures each title and accelerator pair in document order; the text is matched raw, so
    // entities stay escaped.
    std::regex entry(R"(<property name="title">([^<]*)</property><property name="accelerator">([^<]*)</property>)");
    std::vector<std::pair<std::string, std::string>> entries;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), entry); it != std::sregex_iterator(); ++it) {
        entries.emplace_back((*it)[1], (*it)[2]);
    }
    const std::vector<std::pair<std::string, std::string>> expected {
        {"Keyboard Shortcuts", "&lt;Primary&gt;question"},
        {"Quit", "&lt;Primary&gt;q"},
        {"Show Sidebar", "F9"},
        {"Find a source", "&lt;Primary&gt;f"},
        {"Find a place", "&lt;Primary&gt;f"},
        {"Search your memories", "&lt;Primary&gt;f"},
        {"Refresh page", "&lt;Primary&gt;r F5"},
        {"Sync all sources", "&lt;Primary&gt;&lt;Shift&gt;r"},
        {"Full screen", "F11"},
        {"Today", "&lt;Alt&gt;1"},
        {"Understory", "&lt;Alt&gt;2"},
        {"Calendar", "&lt;Alt&gt;3"},
        {"People", "&lt;Alt&gt;4"},
        {"Places", "&lt;Alt&gt;5"},
        {"Metric", "&lt;Alt&gt;6"},
        {"Money", "&lt;Alt&gt;7"},
        {"Ask", "&lt;Alt&gt;0"},
        {"Sources", "&lt;Alt&gt;8"},
        {"Settings", "&lt;Alt&gt;9"},
    };
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(text.find("About"), std::string::npos);
    auto general = text.find("<property name=\"title\">General</property>");
    auto navigation = text.find("<property name=\"title\">Navigation</property>");
    ASSERT_NE(general, std::string::npos);
    ASSERT_NE(navigation, std::string::npos);
    // General comes before Navigation, and its last entry, Full screen, comes before the
    // Navigation header.
    EXPECT_LT(general, navigation);
    EXPECT_LT(text.find("Full screen"), navigation);
}
