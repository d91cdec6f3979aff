/*
 * Tests the money page's fetch controls against FakeApi. Each control exposes a fetch whose slot
 * reports status, data, key and loading. load_if_empty and refresh start a request and return
 * whether one began. tick advances the fetch, and settled pumps it until loading ends. The shared
 * credential cell gates every request: resetting it signs out and clears the slot on the next
 * tick. TearDown releases stalled scripts so no request is left blocked.
 */
#include "page/money/fetch.hpp"
#include "support/fake_api.hpp"
#include "support/patience.hpp"
#include "support/pump.hpp"
#include "support/temp_env.hpp"

#include <gtest/gtest.h>

namespace quendry::page::money {
namespace {

using common::FetchStatus;
using namespace std::chrono;

// The waiting budget for requests to reach the fake server, derived by test::patience from a
// 30-second base.
const auto LIMIT = test::patience(seconds(30));

// Drives the control's fetch until its slot stops loading. Returns whether that happened, so
// callers can ASSERT on it.
template <typename Control> bool settled(Control& control)
{
    return test::pump_until(control.fetch(), [&] { return !control.fetch().slot().loading(); });
}

class MoneyFetchTest : public test::IsolatedTest {
protected:
    // Each test starts signed in, so controls may send requests.
    void SetUp() override { *credential = core::SecretString("cred-3"); }
    void TearDown() override { api.release_stalls(); }
    MoneyClient client() { return *new_client(api.base_url()); }
    // Collects the query strings sent to one path, in the order the fake server recorded them.
    std::vector<std::string> queries(const std::string& path)
    {
        std::vector<std::string> out;
        for (const auto& request : api.requests()) {
            if (request.raw_path == path) out.push_back(request.query);
        }
        return out;
    }

    test::FakeApi api;
    common::CredentialCell credential = common::new_credential_cell();
};

// The first load stalls, so choose("year") during it returns false. load_if_empty also refuses
// while a request is in flight. The chosen range is held, not sent, so the loaded answer is for
// the default "quarter". Only the next refresh sends "range=year".
TEST_F(MoneyFetchTest, RangeChosenWhileLoadingWaitsForTheNextRefresh)
{
    api.script(
        "GET", "/device/money/overview", {.body = test::api_fixture("money/overview-negative.json"), .stall = true});
    auto overview = new_overview_fetch(client(), credential);
    ASSERT_TRUE(overview->load_if_empty());
    ASSERT_TRUE(api.wait_for_requests(1, LIMIT));
    EXPECT_FALSE(overview->choose(RangeKey {"year"}));
    EXPECT_FALSE(overview->load_if_empty());
    api.script("GET", "/device/money/overview", {.body = test::api_fixture("money/overview-negative.json")});
    api.release_stalls();
    ASSERT_TRUE(settled(*overview));
    EXPECT_EQ(overview->fetch().slot().status(), FetchStatus::Loaded);
    EXPECT_TRUE(overview->refresh());
    ASSERT_TRUE(settled(*overview));
    EXPECT_EQ(queries("/device/money/overview"), (std::vector<std::string> {"range=quarter", "range=year"}));

    // A sign-out brings the default range back.
    credential->reset();
    // The tick after sign-out drops the data and returns the key to the default range.
    overview->fetch().tick();
    EXPECT_FALSE(overview->fetch().slot().data());
    EXPECT_EQ(overview->fetch().slot().key().range, "quarter");
    *credential = core::SecretString("cred-3");
    overview->fetch().tick();
    ASSERT_TRUE(overview->load_if_empty());
    ASSERT_TRUE(settled(*overview));
    // After signing back in, a fresh load uses the default range, not the one chosen earlier.
    EXPECT_EQ(queries("/device/money/overview").back(), "range=quarter");
}

// A failed first load leaves no data, so load_if_empty treats the slot as empty and starts again.
// Once data is loaded, it refuses.
TEST_F(MoneyFetchTest, AFailedFirstLoadIsAskedForAgain)
{
    api.script("GET", "/device/money/recurring", {.status = 503, .body = "{}"});
    auto recurring = new_recurring_fetch(client(), credential);
    ASSERT_TRUE(recurring->load_if_empty());
    ASSERT_TRUE(settled(*recurring));
    EXPECT_EQ(recurring->fetch().slot().status(), FetchStatus::Failed);
    api.script("GET", "/device/money/recurring", {.body = test::api_fixture("money/recurring-forecast.json")});
    ASSERT_TRUE(recurring->load_if_empty());
    ASSERT_TRUE(settled(*recurring));
    EXPECT_EQ(recurring->fetch().slot().status(), FetchStatus::Loaded);
    EXPECT_FALSE(recurring->load_if_empty());

    // A failed refresh keeps what was shown.
    api.script("GET", "/device/money/recurring", {.status = 401, .body = "{}"});
    // A 401 on refresh marks the slot Failed yet keeps the earlier data for display.
    ASSERT_TRUE(recurring->refresh());
    ASSERT_TRUE(settled(*recurring));
    EXPECT_EQ(recurring->fetch().slot().status(), FetchStatus::Failed);
    EXPECT_TRUE(recurring->fetch().slot().data());
}

// While signed out, no control starts a request. Opening a sheet does not even enter loading, and
// the fake server records nothing.
TEST_F(MoneyFetchTest, NothingStartsWhileSignedOut)
{
    credential->reset();
    auto accounts = new_accounts_fetch(client(), credential);
    EXPECT_FALSE(accounts->load_if_empty());
    EXPECT_FALSE(accounts->refresh());
    SheetControl sheet(client(), credential);
    sheet.open("chk-1");
    EXPECT_FALSE(sheet.fetch().slot().loading());
    EXPECT_FALSE(sheet.refresh());
    EXPECT_TRUE(api.requests().empty());
}

// Stepping needs a loaded answer. A step of -1 moves to the earlier month offered by the current
// answer and sends it as "month=". The first load sends no query.
TEST_F(MoneyFetchTest, MonthStepsFollowTheAnswersList)
{
    api.script("GET", "/device/money/spending", {.body = test::api_fixture("money/spending-november.json")});
    auto spending = new_spending_fetch(client(), credential);
    EXPECT_FALSE(step_spending_month(*spending, -1)); // no answer yet
    ASSERT_TRUE(spending->load_if_empty());
    ASSERT_TRUE(settled(*spending));
    api.script("GET", "/device/money/spending", {.body = test::api_fixture("money/spending-october.json")});
    ASSERT_TRUE(step_spending_month(*spending, -1));
    ASSERT_TRUE(settled(*spending));
    EXPECT_EQ(spending->fetch().slot().data()->month, "2026-10");
    // October is the oldest month offered.
    EXPECT_FALSE(step_spending_month(*spending, -1));
    EXPECT_EQ(queries("/device/money/spending"), (std::vector<std::string> {"", "month=2026-10"}));
}

// Opening a second account resets the slot to NotLoaded with no data straight away. The stalled
// first request is cancelled, so once released, the later ticks leave the second account's data in
// place.
TEST_F(MoneyFetchTest, OpeningAnotherAccountDropsTheFirst)
{
    api.script(
        "GET", "/device/money/accounts/slow", {.body = test::api_fixture("money/sheet-credit.json"), .stall = true});
    api.script("GET", "/device/money/accounts/chk-1", {.body = R"({"name":"Checking"})"});
    SheetControl sheet(client(), credential);
    sheet.open("slow");
    ASSERT_TRUE(api.wait_for_requests(1, LIMIT));
    sheet.open("chk-1");
    EXPECT_EQ(sheet.fetch().slot().status(), FetchStatus::NotLoaded);
    EXPECT_FALSE(sheet.fetch().slot().data());
    ASSERT_TRUE(settled(sheet));
    EXPECT_EQ(sheet.fetch().slot().data()->name, "Checking");
    api.release_stalls();
    // The first request was cancelled; nothing of it may land later.
    for (int i = 0; i < 20; ++i)
        sheet.fetch().tick();
    EXPECT_EQ(sheet.fetch().slot().data()->name, "Checking");
    EXPECT_FALSE(sheet.take_account_gone());
}

// A 404 for the current account sets a one-shot flag that take_account_gone reads and clears.
TEST_F(MoneyFetchTest, AGoneAccountIsNoticedOnlyForTheCurrentSheet)
{
    api.script("GET", "/device/money/accounts/gone", {.status = 404, .body = R"({"detail":"Not Found"})"});
    SheetControl sheet(client(), credential);
    sheet.open("gone");
    ASSERT_TRUE(settled(sheet));
    EXPECT_TRUE(sheet.take_account_gone());
    EXPECT_FALSE(sheet.take_account_gone());

    // A 404 answering a superseded request is stale and says nothing.
    api.script("GET", "/device/money/accounts/late",
        {.status = 404, .body = R"({"detail":"Not Found"})", .delay = milliseconds(300)});
    api.script("GET", "/device/money/accounts/chk-1", {.body = R"({"name":"Checking"})", .delay = milliseconds(600)});
    sheet.open("late");
    // Two requests: the earlier "gone" one and "late". "late" answers 404 after the sheet has
    // switched, so the 404 is ignored.
    ASSERT_TRUE(api.wait_for_requests(2, LIMIT));
    sheet.open("chk-1");
    ASSERT_TRUE(settled(sheet));
    EXPECT_FALSE(sheet.take_account_gone());
    EXPECT_EQ(sheet.fetch().slot().data()->name, "Checking");

    // Other failures keep the sheet.
    api.script("GET", "/device/money/accounts/chk-1", {.status = 500, .body = "{}"});
    // A 500 on refresh marks the slot Failed but keeps the sheet's data and raises no gone flag.
    ASSERT_TRUE(sheet.refresh());
    ASSERT_TRUE(settled(sheet));
    EXPECT_FALSE(sheet.take_account_gone());
    EXPECT_EQ(sheet.fetch().slot().status(), FetchStatus::Failed);
    EXPECT_TRUE(sheet.fetch().slot().data());
}

} // namespace
} // namespace quendry::page::money
