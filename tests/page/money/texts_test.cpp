/*
 * Tests the text and prompt builders behind the money page's tabs. tab_state, and each tab's
 * wrapper around it, turn a fetch status and a decoded record into Waiting, NothingToShow, Content
 * or Failed. The prompt builders take that state and the record and return suggested questions,
 * which come back empty in the non-Content states tested. The remaining tests pin display strings:
 * amounts with thousands commas and a U+2212 minus, month and day texts, and account, sheet,
 * spending and recurring rows. These are built either from hand-made records or from stored API
 * bodies decoded with core::record::decode.
 */
#include "core/record/codec.hpp"
#include "page/money/accounts.hpp"
#include "page/money/overview.hpp"
#include "page/money/prompts.hpp"
#include "page/money/recurring.hpp"
#include "page/money/sheet.hpp"
#include "page/money/spending.hpp"
#include "support/fake_api.hpp"

#include <gtest/gtest.h>

namespace quendry::page::money {
namespace {

using common::FetchStatus;

// On a decode failure the EXPECT records the body's name and a default record is returned, so the
// test goes on and fails in its own checks.
template <typename Record> Record fixture(const char* name)
{
    auto record = core::record::decode<Record>(test::api_fixture(name));
    EXPECT_TRUE(record) << name;
    return record.value_or(Record {});
}

// Flattens prompts to their text so that a whole list compares in one EXPECT_EQ.
std::vector<std::string> texts(const std::vector<common::Prompt>& prompts)
{
    std::vector<std::string> out;
    for (const auto& prompt : prompts)
        out.push_back(prompt.text());
    return out;
}

// ---- content states

struct StateCase {
    FetchStatus status;
    // record says whether a decoded record exists; something says whether that record holds
    // anything worth showing.
    bool record;
    bool something;
    TabState expected;
};

class MoneyTabState : public ::testing::TestWithParam<StateCase> { };

TEST_P(MoneyTabState, FollowsStatusAndRecord)
{
    const auto& c = GetParam();
    EXPECT_EQ(tab_state(c.status, c.record, c.something), c.expected);
}

// Failed wins whether or not a record exists. NotLoaded, or no record yet, gives Waiting even
// after a load. A record with nothing in it gives NothingToShow. Refreshing with real content
// still shows Content.
INSTANTIATE_TEST_SUITE_P(Cases, MoneyTabState,
    ::testing::Values(StateCase {FetchStatus::NotLoaded, false, false, TabState::Waiting},
        StateCase {FetchStatus::NotLoaded, true, true, TabState::Waiting},
        StateCase {FetchStatus::Loaded, false, false, TabState::Waiting},
        StateCase {FetchStatus::Loaded, true, false, TabState::NothingToShow},
        StateCase {FetchStatus::Refreshing, true, true, TabState::Content},
        StateCase {FetchStatus::Failed, false, false, TabState::Failed},
        StateCase {FetchStatus::Failed, true, true, TabState::Failed}));

// Each wrapper decides for itself what counts as something. For the overview it is the linked
// counts, for spending it is stated, for recurring one stopped stream is enough, and the sheet
// banner takes that bool directly.
TEST(MoneyTabState, EachTabDecidesWhatCountsAsSomething)
{
    auto overview = fixture<Overview>("money/overview-negative.json");
    EXPECT_EQ(overview_content_state(FetchStatus::Loaded, overview), TabState::Content);
    // Zeroing both linked counts is enough to make the otherwise full overview read as nothing,
    // and a single wallet brings Content back.
    overview.linked = {};
    EXPECT_EQ(overview_content_state(FetchStatus::Loaded, overview), TabState::NothingToShow);
    overview.linked.wallets = 1;
    EXPECT_EQ(overview_content_state(FetchStatus::Loaded, overview), TabState::Content);

    auto accounts = fixture<Accounts>("money/accounts-new-account.json");
    EXPECT_EQ(accounts_content_state(FetchStatus::Loaded, accounts), TabState::NothingToShow);
    EXPECT_EQ(accounts_content_state(FetchStatus::Failed, accounts), TabState::Failed);

    auto spending = fixture<Spending>("money/spending-november.json");
    EXPECT_EQ(spending_content_state(FetchStatus::Loaded, spending), TabState::Content);
    spending.stated = false;
    // Refreshing with stated false still gives NothingToShow, so a refresh keeps the record-based
    // decision rather than forcing Content.
    EXPECT_EQ(spending_content_state(FetchStatus::Refreshing, spending), TabState::NothingToShow);

    Recurring recurring;
    EXPECT_EQ(recurring_content_state(FetchStatus::Loaded, recurring), TabState::NothingToShow);
    recurring.stopped.push_back({});
    EXPECT_EQ(recurring_content_state(FetchStatus::Loaded, recurring), TabState::Content);

    EXPECT_EQ(sheet_banner_state(FetchStatus::Loaded, true), TabState::Content);
    EXPECT_EQ(sheet_banner_state(FetchStatus::NotLoaded, false), TabState::Waiting);
}

TEST(MoneyTabState, RefreshNoticeOnlyWhenFailed)
{
    // There is no notice outside Failed. When the bool is true, the notice first says the last
    // update is still being shown.
    EXPECT_FALSE(refresh_notice(TabState::Content, true));
    EXPECT_EQ(refresh_notice(TabState::Failed, false), "Couldn't refresh — try Refresh above.");
    EXPECT_EQ(
        refresh_notice(TabState::Failed, true), "Showing your last update. Couldn't refresh — try Refresh above.");
}

// ---- overview

struct NetWorthCase {
    const char* name;
    bool stated;
    std::uint64_t unpriced;
    // Currencies that could not be added into the total; each becomes an uncombined entry whose
    // amount is "1".
    std::vector<std::string> pots;
    std::optional<std::string> as_of;
    const char* expected;
};

class NetWorth : public ::testing::TestWithParam<NetWorthCase> { };

// The total is held at -48210.75 USD and only the floor notes vary, so the cases isolate how those
// notes are built and joined.
TEST_P(NetWorth, MarksAFloor)
{
    const auto& c = GetParam();
    Overview overview;
    overview.stated = c.stated;
    overview.total_usd = "-48210.75";
    overview.currency = "USD";
    overview.unpriced_count = c.unpriced;
    for (const auto& pot : c.pots)
        overview.uncombined.push_back({pot, "1"});
    overview.as_of = c.as_of;
    EXPECT_EQ(net_worth_row(overview), c.expected);
}

// An unstated total swaps the amount for a fixed sentence but keeps the as-of suffix, and no as_of
// reads "never read". Any unpriced count or uncombined currency adds "— a floor:". Its clauses are
// joined by "; ", currencies are joined by ", ", and "asset" becomes "assets" from 2 up.
INSTANTIATE_TEST_SUITE_P(Cases, NetWorth,
    ::testing::Values(
        NetWorthCase {"unstated", false, 4, {"EUR"}, "2026-12-12", "Nothing has been priced yet. · as of 2026-12-12"},
        NetWorthCase {"plain", true, 0, {}, std::nullopt, "USD \u221248,210.75 · never read"},
        NetWorthCase {
            "one_asset", true, 1, {}, "t", "USD \u221248,210.75 — a floor: 1 asset could not be priced · as of t"},
        NetWorthCase {"both_notes", true, 2, {"EUR", "JPY"}, "t",
            "USD \u221248,210.75 — a floor: 2 assets could not be priced; EUR, JPY could not be added in · as of t"},
        NetWorthCase {
            "pots_only", true, 0, {"GBP"}, "t", "USD \u221248,210.75 — a floor: GBP could not be added in · as of t"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each count is singular only at exactly one, so zero takes the plural.
TEST(MoneyOverviewTexts, LinkedCountsTakeThePluralUnlessOne)
{
    Overview overview;
    overview.linked = {0, 1};
    EXPECT_EQ(linked_summary(overview), "0 banks, 1 wallet linked");
    overview.linked = {1, 2};
    EXPECT_EQ(linked_summary(overview), "1 bank, 2 wallets linked");
}

TEST(MoneyOverviewTexts, AttentionRowsByKind)
{
    // Only the exact lowercase kind "consent" reads as an expiry, and only with a date; without a
    // date just the label remains. Any other kind, including "Consent", reads as needing
    // reconnecting, whatever the date.
    EXPECT_EQ(attention_row({"p", "Card", "reauth", std::nullopt}), "Card · needs reconnecting");
    EXPECT_EQ(attention_row({"p", "Card", "Consent", "2027-01-04"}), "Card · needs reconnecting");
    EXPECT_EQ(attention_row({"p", "Savings", "consent", "2027-01-04"}), "Savings · expires 2027-01-04");
    EXPECT_EQ(attention_row({"p", "Savings", "consent", std::nullopt}), "Savings");
}

TEST(MoneyOverviewTexts, ExpectedRowsNameTheirInstitution)
{
    auto overview = fixture<Overview>("money/overview-negative.json");
    std::vector<ExpectedRow> rows;
    // Each stream is named against overview.institutions. Whole amounts lose their decimals (USD
    // 1,850), and a missing date reads "no date given".
    for (const auto& stream : overview.expected)
        rows.push_back(expected_row(stream, overview.institutions));
    ASSERT_EQ(rows.size(), 3u);
    // The first mark of a key names it; the row's own names come after.
    EXPECT_EQ(rows[0], (ExpectedRow {"Rent", "2026-12-28", "USD 1,850", "North Bank"}));
    EXPECT_EQ(rows[1], (ExpectedRow {"Phone plan", "2026-12-18", "USD 45.99", "Harbour Credit"}));
    EXPECT_EQ(rows[2], (ExpectedRow {"Gym", "no date given", "USD 30", "FitCo"}));
}

TEST(MoneyOverviewTexts, EarliestExpectedStream)
{
    // "20/12/2026" is not a day and is skipped. "2026-12-3" and "2026-12-03" are the same day and
    // tie as earliest, and the earlier stream, index 2, wins.
    std::vector<Stream> streams(4);
    streams[0].expected_on = "2026-12-20";
    streams[1].expected_on = "20/12/2026";
    streams[2].expected_on = "2026-12-3";
    streams[2].description = "first";
    streams[3].expected_on = "2026-12-03";
    EXPECT_EQ(earliest_expected_stream(streams), &streams[2]);
    // A span whose one date cannot be parsed has no earliest stream, so the result is nullptr.
    EXPECT_EQ(earliest_expected_stream(std::span(streams).subspan(1, 1)), nullptr);
}

TEST(MoneyOverviewTexts, PromptsFromTheFixture)
{
    auto overview = fixture<Overview>("money/overview-negative.json");
    // The texts keep "&" and "<home>" as raw characters, with no escaping.
    EXPECT_EQ(texts(overview_prompts(TabState::Content, overview)),
        (std::vector<std::string> {
            "Groceries & <home> took the most of what I spent in December 2026. Is that usual?",
            "Phone plan is expected on December 18. Still right?",
            "Harbour Credit card needs a look. What is stuck?",
        }));
    EXPECT_TRUE(overview_prompts(TabState::Failed, overview).empty());
    EXPECT_TRUE(overview_prompts(TabState::NothingToShow, overview).empty());

    // 2026-13 is not a valid month, so the month-named spending question drops out. With no
    // expected streams or attention notices left, only the two fixed questions remain.
    overview.spend->month = "2026-13";
    overview.expected.clear();
    overview.attention.clear();
    EXPECT_EQ(texts(overview_prompts(TabState::Content, overview)),
        (std::vector<std::string> {
            "What changed most in my finances this month?", "What should I look at more closely?"}));
}

// ---- prompt rules

struct MonthCase {
    const char* month;
    std::optional<std::string> expected;
};

class MonthText : public ::testing::TestWithParam<MonthCase> { };

TEST_P(MonthText, NeedsAYearAndAValidMonth)
{
    EXPECT_EQ(month_text(GetParam().month), GetParam().expected);
}

// The month may be one or two digits from 1 to 12 after a year. A day part, a missing month, a
// negative or overflowing year, empty text and a sign before the month are all refused.
INSTANTIATE_TEST_SUITE_P(Cases, MonthText,
    ::testing::Values(MonthCase {"2026-03", "March 2026"}, MonthCase {"2026-3", "March 2026"},
        MonthCase {"2026-12", "December 2026"}, MonthCase {"2026-13", std::nullopt}, MonthCase {"2026-0", std::nullopt},
        MonthCase {"2026-03-01", std::nullopt}, MonthCase {"2026", std::nullopt}, MonthCase {"-44-3", std::nullopt},
        MonthCase {"99999999999-1", std::nullopt}, MonthCase {"", std::nullopt}, MonthCase {"2026-+3", std::nullopt}));

TEST(MoneyPromptRules, FixedQuestionsFillUpWithoutRepeats)
{
    std::array<std::string_view, 2> fixed {"Fixed one?", "Fixed two?"};
    // The 401-character question and the nullopt are dropped. "Fixed one?" is kept from the
    // questions, so the fixed list adds only "Fixed two?" rather than repeating it.
    std::vector<std::optional<std::string>> questions {std::string(401, 'x'), std::nullopt, "Fixed one?"};
    EXPECT_EQ(texts(tab_prompts(TabState::Content, questions, fixed)),
        (std::vector<std::string> {"Fixed one?", "Fixed two?"}));
    std::vector<std::optional<std::string>> three {"a?", "b?", "c?"};
    // Three questions leave no room for a fixed one. In a Waiting state nothing is offered at all.
    EXPECT_EQ(texts(tab_prompts(TabState::Content, three, fixed)), (std::vector<std::string> {"a?", "b?", "c?"}));
    EXPECT_TRUE(tab_prompts(TabState::Waiting, three, fixed).empty());
    std::vector<AttentionNotice> notices {{"p", "First", "x", std::nullopt}, {"p", "Second", "x", std::nullopt}};
    // Only the first notice's label is used.
    EXPECT_EQ(attention_prompt(notices), "First needs a look. What is stuck?");
    EXPECT_FALSE(attention_prompt({}));
}

TEST(MoneyPromptRules, DayText)
{
    // day_text drops the leading zero ("March 5"). parse_day refuses an impossible date, a missing
    // day and a trailing time.
    auto day = parse_day("2026-03-05");
    ASSERT_TRUE(day);
    EXPECT_EQ(day_text(*day), "March 5");
    EXPECT_FALSE(parse_day("2026-02-30"));
    EXPECT_FALSE(parse_day("2026-02"));
    EXPECT_FALSE(parse_day("2026-02-03T00:00"));
}

// ---- accounts

TEST(MoneyAccountsTexts, GroupLabelsCompareExactly)
{
    // Exact lowercase keys map to plural labels. Anything else, including a different case or
    // empty text, passes through unchanged.
    EXPECT_EQ(group_label("loan"), "Loans");
    EXPECT_EQ(group_label("investment"), "Investments");
    EXPECT_EQ(group_label("Loan"), "Loan");
    EXPECT_EQ(group_label("pension"), "pension");
    EXPECT_EQ(group_label(""), "");
}

struct AccountCase {
    const char* institution;
    const char* name;
    const char* mask;
    const char* amount;
    TitleSubtitle expected;
};

class AccountRowText : public ::testing::TestWithParam<AccountCase> { };

TEST_P(AccountRowText, TitleAndDirection)
{
    AccountRow row;
    row.institution = GetParam().institution;
    row.name = GetParam().name;
    row.mask = GetParam().mask;
    row.signed_amount = GetParam().amount;
    row.currency = "USD";
    EXPECT_EQ(account_row_text(row), GetParam().expected);
}

// A negative amount marks a liability and is shown without its sign. Empty institution and mask
// parts vanish along with their separators. An empty amount reads "Not stated" yet still counts as
// an asset, and text that is not a number, such as "5-3", is shown as given.
INSTANTIATE_TEST_SUITE_P(Cases, AccountRowText,
    ::testing::Values(
        AccountCase {"North", "Checking", "4821", "-12.5", {"North · Checking ····4821", "liability · USD 12.5"}},
        AccountCase {"", "Checking", "", "1200", {"Checking", "asset · USD 1,200"}},
        AccountCase {"", "Loan", "", "", {"Loan", "asset · Not stated"}},
        AccountCase {"", "Odd", "", "5-3", {"Odd", "asset · USD 5-3"}}));

TEST(MoneyAccountsTexts, GroupsAndBandsFromTheFixture)
{
    auto accounts = fixture<Accounts>("money/accounts-liabilities.json");
    // The credit group's total shows without a sign even though its account is a liability. An
    // amount with no currency gains "(unit not stated)", and groups[3] yields no rows.
    auto credit = group_view(accounts.groups[1], accounts.currency);
    EXPECT_EQ(credit.label, "Credit");
    EXPECT_EQ(credit.total, "USD 6,550.85");
    ASSERT_EQ(credit.rows.size(), 1u);
    EXPECT_EQ(credit.rows[0].title, "Harbour Credit · Rewards <Visa> & Co ····7710");
    auto loans = group_view(accounts.groups[2], accounts.currency);
    EXPECT_EQ(loans.rows[0].subtitle, "liability · 85,000 (unit not stated)");
    EXPECT_TRUE(group_view(accounts.groups[3], accounts.currency).rows.empty());
    EXPECT_EQ(accounts_net_worth(accounts), "USD \u221248,210.75");
    accounts.stated = false;
    EXPECT_EQ(accounts_net_worth(accounts), "Nothing has been priced yet.");
    // The "loan" key becomes "Loans", and -85000 is shown as 85,000 under the liability kind.
    EXPECT_EQ(band_row({"loan", "liability", "-85000"}, "USD"), (BandRow {"Loans", "liability", "USD 85,000"}));
}

TEST(MoneyAccountsTexts, Prompts)
{
    auto accounts = fixture<Accounts>("money/accounts-liabilities.json");
    // A second failing account added after the first changes nothing: the stale-sync prompt names
    // only the first failing account.
    accounts.groups[3].accounts.push_back(AccountRow {.institution = "Later", .name = "Also failing", .failing = true});
    EXPECT_EQ(texts(accounts_prompts(TabState::Content, accounts)),
        (std::vector<std::string> {"Rewards <Visa> & Co at Harbour Credit has stopped syncing. How stale is it?",
            "Harbour Credit card needs a look. What is stuck?", "Which account balances changed most?"}));
    accounts.groups.clear();
    accounts.attention.clear();
    // With no accounts or notices, the two fixed questions fill the list.
    EXPECT_EQ(texts(accounts_prompts(TabState::Content, accounts)),
        (std::vector<std::string> {"Which account balances changed most?", "How is my money spread across accounts?"}));
}

// ---- sheet

TEST(MoneySheetTexts, SummaryRowsFromTheFixture)
{
    auto sheet = fixture<Sheet>("money/sheet-credit.json");
    EXPECT_EQ(sheet_summary_rows(sheet),
        (std::vector<SummaryRow> {
            {"Harbour Credit · Rewards <Visa> & Co", "USD \u22126,550.85"},
            {"Available", "USD 3,449.15"},
            {"credit · ····7710", std::nullopt},
            {"Last read 2026-12-12 08:30", std::nullopt},
            {"This account needs reconnecting.", std::nullopt},
        }));
    EXPECT_EQ(sheet_estimated_note(sheet), "Some days in this history are estimated, not directly read.");
    EXPECT_EQ(
        flows_line(*sheet.flows, sheet.currency), "2026-12: spent USD 450.85 · received USD 0 · net USD \u2212450.85");
    EXPECT_EQ(holding_row_text(sheet.dust[0], sheet.currency), (HoldingRow {"DUST", "Not stated"}));
    EXPECT_EQ(unpriced_note(sheet), "unpriced — 1 asset could not be priced");
}

TEST(MoneySheetTexts, SparseSheet)
{
    Sheet sheet;
    sheet.name = "Wallet";
    sheet.available = "0";
    // "0" with no currency gets "(unit not stated)". The third row is an empty kind-and-mask line
    // because neither is set.
    EXPECT_EQ(sheet_summary_rows(sheet),
        (std::vector<SummaryRow> {{"Wallet", "Not stated"}, {"Available", "0 (unit not stated)"}, {"", std::nullopt}}));
    sheet.available.clear();
    sheet.mask = "12";
    // Once available is empty its row disappears, so the kind-and-mask line moves to index 1. The
    // empty kind leaves the leading " · ".
    EXPECT_EQ(sheet_summary_rows(sheet)[1].title, " · ····12");
    EXPECT_FALSE(sheet_estimated_note(sheet));
    // Every day marked complete gives no estimated note, the same as having no days at all.
    sheet.complete = {{true}, {true}};
    EXPECT_FALSE(sheet_estimated_note(sheet));
    EXPECT_FALSE(unpriced_note(sheet));
    sheet.unpriced_count = 2;
    EXPECT_EQ(unpriced_note(sheet), "unpriced — 2 assets could not be priced");
}

// ---- spending

TEST(MoneySpendingTexts, TotalsAndRows)
{
    auto november = fixture<Spending>("money/spending-november.json");
    // October has one row fewer (three instead of four). A through_day of 0 is still printed
    // rather than omitted.
    EXPECT_EQ(totals_rows(november),
        (std::vector<std::string> {"Spent USD 3,120.55 · through day 30", "Received USD 5,400", "Net USD 2,279.45",
            "Same day last month: USD 2,890"}));
    // The category row joins the amount and its share as a whole percentage.
    EXPECT_EQ(category_row(november.categories[2], november.currency), (AmountShare {"Transport", "USD 420.55 · 20%"}));
    EXPECT_EQ(merchant_row(november.merchants[0], november.currency), (AmountShare {"Corner Market", "USD 640 · 21%"}));
    EXPECT_EQ(uncombined_text(november), "Could not be added in: EUR, GBP");
    auto october = fixture<Spending>("money/spending-october.json");
    EXPECT_EQ(totals_rows(october).size(), 3u);
    EXPECT_EQ(uncombined_text(october), "");
    october.through_day = 0;
    EXPECT_EQ(totals_rows(october)[0], "Spent USD 3,120.55 · through day 0");
}

struct StepCase {
    const char* month;
    std::vector<std::string> available;
    int direction;
    std::optional<std::string> expected;
};

class StepMonth : public ::testing::TestWithParam<StepCase> { };

// available is newest first, so +1 steps to a newer month (a lower index) and -1 to an older one.
// Running off either end, a month missing from the list, or an empty list gives nullopt.
TEST_P(StepMonth, MovesAlongTheNewestFirstList)
{
    Spending spending;
    spending.month = GetParam().month;
    spending.available = GetParam().available;
    EXPECT_EQ(step_month(spending, GetParam().direction), GetParam().expected);
}

const std::vector<std::string> THREE {"2026-12", "2026-11", "2026-10"};

INSTANTIATE_TEST_SUITE_P(Cases, StepMonth,
    ::testing::Values(StepCase {"2026-11", THREE, -1, "2026-10"}, StepCase {"2026-11", THREE, +1, "2026-12"},
        StepCase {"2026-12", THREE, +1, std::nullopt}, StepCase {"2026-10", THREE, -1, std::nullopt},
        StepCase {"2026-09", THREE, -1, std::nullopt}, StepCase {"2026-12", {"2026-12"}, -1, std::nullopt},
        StepCase {"2026-12", {}, -1, std::nullopt}));

TEST(MoneySpendingTexts, PromptsPickTheLaterOfEqualShares)
{
    auto november = fixture<Spending>("money/spending-november.json");
    EXPECT_EQ(texts(spending_prompts(TabState::Content, november)),
        (std::vector<std::string> {"Groceries is my biggest spending category in November 2026. Is that usual for me?",
            "Corner Market took the most of my spending in November 2026, over 11 visits. What was that?",
            "Where did most of my spending go this month?"}));
    // "last month" is not a valid month text, so both month-named questions drop out and the fixed
    // questions take their place.
    november.month = "last month";
    EXPECT_EQ(texts(spending_prompts(TabState::Content, november)),
        (std::vector<std::string> {
            "Where did most of my spending go this month?", "Which spending categories changed most?"}));
}

// ---- recurring

TEST(MoneyRecurringTexts, LinesAndNotice)
{
    auto recurring = fixture<Recurring>("money/recurring-forecast.json");
    EXPECT_EQ(recurring_partial_notice(recurring),
        "At least one linked account hasn't reported its recurring activity yet — this forecast is incomplete.");
    recurring.partial = false;
    EXPECT_FALSE(recurring_partial_notice(recurring));
    // An empty currency adds "(unit not stated)" to each amount, and empty amounts read "Not
    // stated".
    EXPECT_EQ(month_flow_line("1895.99", "5400", ""), "out 1,895.99 (unit not stated) · in 5,400 (unit not stated)");
    EXPECT_EQ(month_flow_line("", "", ""), "out Not stated · in Not stated");
    EXPECT_EQ(stream_subtitle(recurring.undated[0]), (StreamText {"Gym", "USD 30 · monthly · no date given"}));
    EXPECT_EQ(
        stream_subtitle(recurring.months[0].streams[2]), (StreamText {"Rent", "USD 1,850 · monthly · 2026-12-28"}));
}

TEST(MoneyRecurringTexts, DuePromptSkipsInflowsInactiveAndUndated)
{
    auto recurring = fixture<Recurring>("money/recurring-forecast.json");
    // The due prompt names a dated, active outflow. Once stream 1 is inactive, Rent, due December
    // 28, takes its place. The stopped count takes the plural from 2 up.
    EXPECT_EQ(texts(recurring_prompts(TabState::Content, recurring)),
        (std::vector<std::string> {"Phone plan is due December 18. Do I still need it?",
            "1 recurring payment has stopped. Did I mean to stop them?",
            "Which recurring costs have changed lately?"}));
    recurring.months[0].streams[1].is_active = false;
    recurring.stopped.push_back({});
    EXPECT_EQ(texts(recurring_prompts(TabState::Content, recurring)),
        (std::vector<std::string> {"Rent is due December 28. Do I still need it?",
            "2 recurring payments have stopped. Did I mean to stop them?",
            "Which recurring costs have changed lately?"}));
    recurring.months.clear();
    recurring.stopped.clear();
    // With no months and nothing stopped, only the two fixed questions remain.
    EXPECT_EQ(texts(recurring_prompts(TabState::Content, recurring)),
        (std::vector<std::string> {
            "Which recurring costs have changed lately?", "What recurring payments are coming up?"}));
}

} // namespace
} // namespace quendry::page::money
