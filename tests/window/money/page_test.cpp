/*
 * Drives the money page of the main window against a scripted fake API. Each test scripts JSON
 * fixtures per GET path, then start() opens the window, signs in and navigates to the page. The
 * test then polls the main loop with run_until until the widgets reach the expected state. The
 * fixture's helpers read rows, labels, banners and action states straight from the page's widget
 * struct. requests() filters the recorded requests by exact raw path, so tests can count fetches
 * and inspect their queries.
 */
#include "support/fake_api.hpp"
#include "support/screenshot.hpp"
#include "window/money/window_entry.hpp"
#include "window/window_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quendry::window::money {
namespace {

using test::run_until;

// The escaped path the fake API expects for the account key acct/42?view=full#top%20x. The slash,
// ?, = and # are percent-escaped and the literal % becomes %25, so the whole key stays one path
// segment and nothing of it reaches the query.
constexpr const char* ODD_KEY_PATH = "/device/money/accounts/acct%2F42%3Fview%3Dfull%23top%2520x";

// Owns the fake API and helpers that reach into a MoneyWindow's widgets. Every helper only reads
// state and none waits, so tests wrap them in run_until when the state arrives asynchronously.
class MoneyPageTest : public test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Pinning the zone keeps the times shown from the fixtures identical wherever the test
        // runs.
        env.set("TZ", "UTC");
        // Must be set before start() builds the page. An address that does not parse leaves the
        // page without controllers, as WithoutAnAddressNothingIsAsked shows.
        env.set("QUENDRY_API_BASE_URL", api.base_url());
    }

    // Scripts the answer for GET on path. A test may script the same path again mid-test so that
    // the next fetch gets a different fixture.
    void script(const char* path, const char* fixture, int status = 200, bool stall = false)
    {
        api.script("GET", path, test::Script {.status = status, .body = test::api_fixture(fixture), .stall = stall});
    }
    // Compares raw_path exactly, so the query string is checked separately through each request's
    // query field. Results keep the order in which the fake API recorded them.
    std::vector<test::RecordedRequest> requests(const char* raw_path) const
    {
        std::vector<test::RecordedRequest> found;
        for (const auto& r : api.requests())
            if (r.raw_path == raw_path) found.push_back(r);
        return found;
    }

    // Stores the credential before navigating so that the first showing already fetches. Returns
    // null, with a failed expectation, when the slot or its MoneyWindow state is missing.
    MoneyWindow* start(bool sign_in = true)
    {
        open(1024, 760);
        auto* slot = window::slot_for_destination(*handles()->pages, "money");
        auto* money = slot ? window::page_state<MoneyWindow>(*slot) : nullptr;
        EXPECT_NE(money, nullptr);
        // Writes through the page's own credential holder; resetting that holder later is how a
        // test signs out.
        if (money && sign_in) *money->credential = core::SecretString("device-cred");
        activate("win.nav-money");
        return money;
    }

    static bool revealed(const TabFrame& frame) { return adw_banner_get_revealed(frame.banner.get()); }
    static std::string banner(const TabFrame& frame) { return adw_banner_get_title(frame.banner.get()); }
    static std::vector<GtkWidget*> children(GtkWidget* parent)
    {
        std::vector<GtkWidget*> out;
        for (auto* child = gtk_widget_get_first_child(parent); child; child = gtk_widget_get_next_sibling(child))
            out.push_back(child);
        return out;
    }
    // Counts the list box's direct child widgets.
    static std::size_t rows(const Ref<GtkListBox>& list) { return children(GTK_WIDGET(list.get())).size(); }
    static std::string row_title(const Ref<GtkListBox>& list, int index)
    {
        auto* row = gtk_list_box_get_row_at_index(list.get(), index);
        // An index past the end yields an empty title instead of a null dereference, so polling
        // conditions can call this before the rows arrive.
        return row ? adw_preferences_row_get_title(ADW_PREFERENCES_ROW(row)) : "";
    }
    static std::string label(const Ref<GtkLabel>& label) { return gtk_label_get_text(label.get()); }
    static bool sheet_shown(MoneyWindow* money) { return sheet_showing(money->page); }
    static bool enabled(const Ref<GSimpleAction>& action) { return g_action_get_enabled(G_ACTION(action.get())); }
    void show_tab(MoneyWindow* money, const char* name)
    {
        // Showing a tab is what triggers its first fetch, so tests switch tabs this way and then
        // wait for rows.
        adw_view_stack_set_visible_child_name(money->page.tabs.get(), name);
    }
    // Every label text under a widget, in tree order.
    static std::vector<std::string> texts_in(GtkWidget* root)
    {
        std::vector<std::string> texts;
        for (auto* label : test::find_all(root, GTK_TYPE_LABEL))
            texts.emplace_back(gtk_label_get_text(GTK_LABEL(label)));
        return texts;
    }
    // Matches a whole label's text exactly, not a substring.
    static bool holds(GtkWidget* root, std::string_view text)
    {
        auto texts = texts_in(root);
        return std::ranges::find(texts, text) != texts.end();
    }

    // Records every request and serves whatever script() set up, for the fixture's whole life.
    test::FakeApi api;
};

TEST_F(MoneyPageTest, OverviewShowsANegativeNetWorthAndItsRange)
{
    script("/device/money/overview", "money/overview-negative.json");
    auto* money = start();
    const auto& view = money->page.overview;
    // Three expected rows mark a finished load; the longer limit covers the page's first build.
    ASSERT_TRUE(run_until([&] { return rows(view.expected) == 3; }, 10000));
    EXPECT_EQ(requests("/device/money/overview").size(), 1u);
    // With no range chosen yet, the first fetch asks for the quarter.
    EXPECT_EQ(requests("/device/money/overview")[0].query, "range=quarter");
    // The minus sign is U+2212, not a hyphen. The title also names how many assets were unpriced
    // and which currencies were left out of the total.
    EXPECT_EQ(row_title(view.net_worth, 0),
        "USD \u221248,210.75 — a floor: 2 assets could not be priced; EUR, JPY could not be added in · as of "
        "2026-12-12T08:30:00Z");
    EXPECT_EQ(rows(view.composition), 5u);
    EXPECT_EQ(row_title(view.composition, 3), "Loans");
    EXPECT_EQ(label(view.linked), "3 banks, 1 wallet linked");
    EXPECT_EQ(row_title(view.attention, 1), "Meadow Savings · expires 2027-01-04");
    EXPECT_EQ(rows(view.spending), 4u);
    // Markup-like characters in a category name come through literally.
    EXPECT_EQ(row_title(view.spending, 2), "Groceries & <home>");
    EXPECT_FALSE(label(view.chart_description).empty());
    EXPECT_EQ(test::visible(view.frame.stack.get()), "field");
    EXPECT_FALSE(revealed(view.frame));
    EXPECT_EQ(money->page.overview.prompts.shown->size(), 3u);
    // Refresh becomes enabled only after the load settles, so the test waits before taking the
    // screenshot.
    ASSERT_TRUE(run_until([&] { return enabled(money->page.refresh); }));
    shot("money-overview");

    // The avatars: the interlaced logo of the first mark of its key, and
    // initials where the logo is too wide.
    auto avatars = test::find_all(GTK_WIDGET(view.expected.get()), ADW_TYPE_AVATAR);
    ASSERT_EQ(avatars.size(), 3u);
    EXPECT_NE(adw_avatar_get_custom_image(ADW_AVATAR(avatars[0])), nullptr);
    EXPECT_STREQ(adw_avatar_get_text(ADW_AVATAR(avatars[0])), "North Bank");
    EXPECT_EQ(adw_avatar_get_custom_image(ADW_AVATAR(avatars[1])), nullptr);
    EXPECT_STREQ(adw_avatar_get_text(ADW_AVATAR(avatars[2])), "FitCo");

    // Choosing "Year" asks once; the answer's own range moves the buttons
    // back without asking again.
    gtk_toggle_button_set_active(view.ranges[2].second.get(), TRUE);
    ASSERT_TRUE(run_until([&] { return requests("/device/money/overview").size() == 2; }, 10000));
    EXPECT_EQ(requests("/device/money/overview")[1].query, "range=year");
    // The answer reports its own range, and the page moves the active toggle to match it without
    // treating that as a new choice.
    ASSERT_TRUE(run_until([&] { return gtk_toggle_button_get_active(view.ranges[1].second.get()); }, 10000));
    // Waiting a frame lets any extra request caused by the toggle change go out before the count
    // is checked.
    EXPECT_TRUE(test::wait_for_frame(GTK_WIDGET(window_)));
    EXPECT_EQ(requests("/device/money/overview").size(), 2u);
}

// A debt never reads as money held: wherever a figure can be negative and
// no word beside it says its direction, the window shows its sign.
TEST_F(MoneyPageTest, NegativeFiguresKeepTheirSignInEveryPlace)
{
    // One fixture for each place a negative figure can appear: the overview, the accounts, the
    // spending and a credit account's sheet.
    script("/device/money/overview", "money/overview-negative.json");
    script("/device/money/accounts", "money/accounts-liabilities.json");
    script("/device/money/spending", "money/spending-overspent.json");
    script("/device/money/accounts/card", "money/sheet-credit.json");
    auto* money = start();
    const auto& overview = money->page.overview;
    ASSERT_TRUE(run_until([&] { return rows(overview.net_worth) == 1; }, 10000));
    EXPECT_TRUE(row_title(overview.net_worth, 0).starts_with("USD \u221248,210.75 — a floor: "))
        << row_title(overview.net_worth, 0);
    // The series ends at -48210.75 too.
    EXPECT_NE(label(overview.chart_description).find("USD \u221248,210.75"), std::string::npos)
        << label(overview.chart_description);
    // Bands say their side in words and keep the magnitude.
    EXPECT_TRUE(holds(GTK_WIDGET(overview.composition.get()), "USD 85,000"));

    show_tab(money, "accounts");
    const auto& accounts = money->page.accounts;
    ASSERT_TRUE(run_until([&] { return rows(accounts.net_worth) == 1; }, 10000));
    EXPECT_EQ(row_title(accounts.net_worth, 0), "USD \u221248,210.75");
    shot("money-accounts-negative");

    show_tab(money, "spending");
    const auto& spending = money->page.spending;
    ASSERT_TRUE(run_until([&] { return rows(spending.totals) == 4; }, 10000));
    // Received is named by its word and stays unsigned, while Net keeps its U+2212 sign. The
    // trailing zero of the cents is not padded, so a net of -1,310.40 shows as 1,310.4 with the
    // sign.
    EXPECT_EQ(row_title(spending.totals, 1), "Received USD 1,810.15");
    EXPECT_EQ(row_title(spending.totals, 2), "Net USD \u22121,310.4");
    shot("money-spending-negative");

    // Opens the sheet directly through the action, with the account key as the string parameter.
    g_action_activate(G_ACTION(money->page.open_account.get()), g_variant_new_string("card"));
    const auto& sheet = money->page.sheet;
    // Five summary rows and one month row mark the sheet as loaded.
    ASSERT_TRUE(run_until([&] { return rows(sheet.summary) == 5 && rows(sheet.month) == 1; }, 10000));
    auto* balance = GTK_WIDGET(gtk_list_box_get_row_at_index(sheet.summary.get(), 0));
    EXPECT_TRUE(holds(balance, "USD \u22126,550.85")) << ::testing::PrintToString(texts_in(balance));
    // Spent and received are worded and unsigned; only the net figure carries the sign.
    EXPECT_EQ(row_title(sheet.month, 0), "2026-12: spent USD 450.85 · received USD 0 · net USD \u2212450.85");
    EXPECT_NE(label(sheet.chart_description).find("\u2212"), std::string::npos) << label(sheet.chart_description);
    shot("money-sheet-negative");
}

TEST_F(MoneyPageTest, NewAccountShowsItsEmptyStates)
{
    script("/device/money/overview", "money/overview-new-account.json");
    script("/device/money/accounts", "money/accounts-new-account.json");
    auto* money = start();
    // With no data, the frame's stack shows its empty page instead of the field page.
    ASSERT_TRUE(run_until([&] { return test::visible(money->page.overview.frame.stack.get()) == "empty"; }, 10000));
    EXPECT_TRUE(money->page.overview.prompts.shown->empty());
    shot("money-overview-new-account");
    show_tab(money, "accounts");
    ASSERT_TRUE(run_until([&] { return test::visible(money->page.accounts.frame.stack.get()) == "empty"; }, 10000));
    EXPECT_EQ(requests("/device/money/accounts").size(), 1u);
    // Back and forth: a tab holding data is not asked for again.
    show_tab(money, "overview");
    show_tab(money, "accounts");
    // Waiting a frame lets any fetch the tab switches would start go out before the counts are
    // checked.
    EXPECT_TRUE(test::wait_for_frame(GTK_WIDGET(window_)));
    EXPECT_EQ(requests("/device/money/overview").size(), 1u);
    EXPECT_EQ(requests("/device/money/accounts").size(), 1u);
}

TEST_F(MoneyPageTest, AccountsOpenTheirSheetByKey)
{
    script("/device/money/overview", "money/overview-negative.json");
    script("/device/money/accounts", "money/accounts-liabilities.json");
    script(ODD_KEY_PATH, "money/sheet-credit.json");
    auto* money = start();
    show_tab(money, "accounts");
    const auto& view = money->page.accounts;
    // Headings and lists alternate, so eight children are four groups, each a label followed by
    // its list box.
    ASSERT_TRUE(run_until([&] { return children(GTK_WIDGET(view.groups.get())).size() == 8; }, 10000));
    auto groups = children(GTK_WIDGET(view.groups.get()));
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(groups[2])), "Credit — USD 6,550.85");
    // An empty group still shows its heading with a zero total, and its list has no rows.
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(groups[6])), "Other — USD 0");
    EXPECT_TRUE(children(groups[7]).empty());
    EXPECT_EQ(row_title(view.net_worth, 0), "USD \u221248,210.75");
    EXPECT_EQ(rows(view.attention), 1u);
    EXPECT_EQ(view.prompts.shown->size(), 3u);
    // Back stays disabled while only the tabs are on the navigation stack.
    EXPECT_FALSE(enabled(money->page.back));
    shot("money-accounts");

    auto* credit = GTK_LIST_BOX(groups[3]);
    auto* row = gtk_list_box_get_row_at_index(credit, 0);
    ASSERT_TRUE(row);
    EXPECT_STREQ(
        adw_preferences_row_get_title(ADW_PREFERENCES_ROW(row)), "Harbour Credit · Rewards <Visa> & Co ····7710");
    // Emitting row-activated acts as a click on the row, which opens that row's account sheet.
    g_signal_emit_by_name(credit, "row-activated", row);
    ASSERT_TRUE(run_until([&] { return sheet_shown(money) && rows(money->page.sheet.summary) == 5; }, 10000));
    // The row's key is escaped into a single path segment, and the empty query shows that no part
    // of the key spilled past ? or #.
    ASSERT_EQ(requests(ODD_KEY_PATH).size(), 1u);
    EXPECT_EQ(requests(ODD_KEY_PATH)[0].query, "");
    const auto& sheet = money->page.sheet;
    // The sheet's title leaves out the masked number that the row title appends.
    EXPECT_EQ(row_title(sheet.summary, 0), "Harbour Credit · Rewards <Visa> & Co");
    EXPECT_EQ(label(sheet.unpriced_note), "unpriced — 1 asset could not be priced");
    EXPECT_EQ(rows(sheet.unpriced), 1u);
    ASSERT_TRUE(run_until([&] { return enabled(money->page.back) && enabled(money->page.refresh_sheet); }));
    shot("money-sheet");

    // Opening it again while shown asks again but does not push a second
    // page.
    g_action_activate(G_ACTION(money->page.open_account.get()), g_variant_new_string("acct/42?view=full#top%20x"));
    // A second request proves the sheet reloaded; the stack count below proves no second page was
    // pushed.
    ASSERT_TRUE(run_until([&] { return requests(ODD_KEY_PATH).size() == 2; }, 10000));
    auto stack
        = core::gobj::Ref<GListModel>::adopt(adw_navigation_view_get_navigation_stack(money->page.navigation.get()));
    // Two entries: the tabs page and one sheet.
    EXPECT_EQ(g_list_model_get_n_items(stack.get()), 2u);
    activate("win.money-back");
    EXPECT_TRUE(run_until([&] { return !sheet_shown(money); }));
    EXPECT_FALSE(sheet_shown(money));
}

TEST_F(MoneyPageTest, AVanishedAccountReturnsToTheTabsWithAToast)
{
    script("/device/money/overview", "money/overview-negative.json");
    // A 404 for this key, so the page sees the account as vanished.
    api.script("GET", "/device/money/accounts/gone", {.status = 404, .body = R"({"detail":"Not Found"})"});
    auto* money = start();
    ASSERT_TRUE(run_until([&] { return rows(money->page.overview.expected) == 3; }, 10000));
    g_action_activate(G_ACTION(money->page.open_account.get()), g_variant_new_string("gone"));
    // The sheet shows at once, before any answer, and closes once the 404 arrives.
    EXPECT_TRUE(sheet_shown(money));
    ASSERT_TRUE(
        run_until([&] { return requests("/device/money/accounts/gone").size() == 1 && !sheet_shown(money); }, 10000));
    shot("money-account-gone");
}

TEST_F(MoneyPageTest, SpendingStepsThroughTheOfferedMonths)
{
    script("/device/money/overview", "money/overview-negative.json");
    script("/device/money/spending", "money/spending-november.json");
    auto* money = start();
    show_tab(money, "spending");
    const auto& view = money->page.spending;
    // With no month asked for, the server's answer picks the month, so the first request carries
    // no query.
    ASSERT_TRUE(run_until([&] { return label(view.month) == "2026-11"; }, 10000));
    EXPECT_EQ(requests("/device/money/spending")[0].query, "");
    EXPECT_TRUE(gtk_widget_get_sensitive(GTK_WIDGET(view.previous.get())));
    EXPECT_TRUE(gtk_widget_get_sensitive(GTK_WIDGET(view.next.get())));
    EXPECT_EQ(rows(view.totals), 4u);
    EXPECT_EQ(rows(view.categories), 3u);
    EXPECT_EQ(label(view.uncombined), "Could not be added in: EUR, GBP");
    shot("money-spending");

    // Rescripting the same path makes the next fetch return the earlier month's fixture.
    script("/device/money/spending", "money/spending-october.json");
    g_signal_emit_by_name(view.previous.get(), "clicked");
    ASSERT_TRUE(run_until([&] { return label(view.month) == "2026-10"; }, 10000));
    // Stepping asks for the target month by name.
    EXPECT_EQ(requests("/device/money/spending")[1].query, "month=2026-10");
    // The arrows follow the months the answer offers, so here the previous arrow goes insensitive.
    EXPECT_FALSE(gtk_widget_get_sensitive(GTK_WIDGET(view.previous.get())));
    EXPECT_EQ(rows(view.totals), 3u);
}

TEST_F(MoneyPageTest, RecurringAndAFailedRefresh)
{
    script("/device/money/overview", "money/overview-negative.json");
    script("/device/money/recurring", "money/recurring-forecast.json");
    auto* money = start();
    show_tab(money, "recurring");
    const auto& view = money->page.recurring;
    // Four month children mark the forecast as loaded.
    ASSERT_TRUE(run_until([&] { return children(GTK_WIDGET(view.months.get())).size() == 4; }, 10000));
    EXPECT_FALSE(label(view.partial).empty());
    EXPECT_EQ(rows(view.undated), 1u);
    EXPECT_EQ(rows(view.stopped), 1u);
    shot("money-recurring");

    // A server error with an HTML body, so the page meets an answer that is not JSON.
    api.script("GET", "/device/money/recurring", {.status = 500, .body = "<html></html>", .content_type = "text/html"});
    // Activating a disabled action does nothing, so the test waits for refresh to be enabled
    // first.
    ASSERT_TRUE(run_until([&] { return enabled(money->page.refresh); }));
    activate("win.refresh-money");
    ASSERT_TRUE(run_until([&] { return revealed(view.frame); }, 10000));
    EXPECT_EQ(banner(view.frame), "Showing your last update. Couldn't refresh — try Refresh above.");
    // The last good data stays visible below the banner.
    EXPECT_EQ(rows(view.stopped), 1u);
    shot("money-recurring-failed");
}

TEST_F(MoneyPageTest, SigningOutEmptiesThePageAndLeavesTheSheet)
{
    script("/device/money/overview", "money/overview-negative.json");
    script("/device/money/accounts/chk-1", "money/sheet-credit.json");
    auto* money = start();
    ASSERT_TRUE(run_until([&] { return rows(money->page.overview.expected) == 3; }, 10000));
    g_action_activate(G_ACTION(money->page.open_account.get()), g_variant_new_string("chk-1"));
    ASSERT_TRUE(run_until([&] { return rows(money->page.sheet.summary) == 5; }, 10000));
    // Resetting the credential is the sign-out; no API call takes part in it.
    money->credential->reset();
    ASSERT_TRUE(run_until([&] { return !sheet_shown(money); }, 10000));
    ASSERT_TRUE(run_until([&] { return rows(money->page.overview.expected) == 0; }, 10000));
    EXPECT_EQ(rows(money->page.overview.net_worth), 0u);
    EXPECT_TRUE(run_until([&] { return !enabled(money->page.refresh); }));
    // The sheet's own pump forgets its data, maybe after the others.
    EXPECT_TRUE(run_until([&] { return !money->controllers.sheet->fetch().slot().data(); }));
}

TEST_F(MoneyPageTest, RestoresOnlyItsOwnTabs)
{
    script("/device/money/overview", "money/overview-negative.json");
    script("/device/money/recurring", "money/recurring-forecast.json");
    auto* money = start();
    // A saved tab name that is not one of the money tabs leaves the current tab at overview.
    restore_canvas(money->page, "history");
    EXPECT_EQ(current_tab(money->page), "overview");
    restore_canvas(money->page, "recurring");
    EXPECT_EQ(current_tab(money->page), "recurring");
    // Showing a tab loads it.
    ASSERT_TRUE(run_until([&] { return rows(money->page.recurring.stopped) == 1; }, 10000));
}

TEST_F(MoneyPageTest, WithoutAnAddressNothingIsAsked)
{
    // Overrides SetUp's base URL with a value that does not parse.
    env.set("QUENDRY_API_BASE_URL", "not a url");
    auto* money = start();
    EXPECT_TRUE(test::wait_for_frame(GTK_WIDGET(window_)));
    // No controllers are made, so refresh stays disabled and the fake API receives no request at
    // all.
    EXPECT_FALSE(money->controllers.overview);
    EXPECT_FALSE(enabled(money->page.refresh));
    EXPECT_TRUE(api.requests().empty());
}

// Money is built the first time it is needed; built after the sign-in, it
// finds the credential there and fetches as it first shows.
TEST_F(MoneyPageTest, BuiltAfterTheSignInItFetchesWhenFirstShown)
{
    script("/device/money/overview", "money/overview-negative.json");
    open(1024, 760);
    *handles()->context->credential = core::SecretString("device-cred");
    EXPECT_TRUE(test::wait_for_frame(GTK_WIDGET(window_)));
    // Until it is navigated to, the money page is not built and nothing has been fetched.
    ASSERT_EQ(window::built_slot(*handles()->pages, "money"), nullptr);
    EXPECT_TRUE(requests("/device/money/overview").empty());

    // Navigating builds the page, which finds the credential already in the shared context and
    // fetches.
    EXPECT_TRUE(activate("win.nav-money"));
    ASSERT_TRUE(run_until([&] { return requests("/device/money/overview").size() == 1; }, 10000));
    // The stored credential goes out as a bearer token.
    EXPECT_EQ(requests("/device/money/overview").front().header("authorization"), "Bearer device-cred");
}

} // namespace
} // namespace quendry::window::money
