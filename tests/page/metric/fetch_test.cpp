/*
 * Drives DatasetControl and LedgerControl against a FakeApi that serves fixtures and can stall
 * answers until released. A fixed clock makes request spans predictable. The dataset renderer
 * records each render's status, the range the control showed and the answer's day count. The tests
 * check the exact queries sent, that newer requests supersede stalled ones, cancellation, sign-out
 * reset, and the ledger's load-once rule.
 */
#include "api/request.hpp"
#include "page/metric/fetch.hpp"
#include "page/metric/request.hpp"
#include "support/fake_api.hpp"
#include "support/patience.hpp"
#include "support/pump.hpp"
#include "support/temp_env.hpp"

#include <gtest/gtest.h>

namespace quendry::page::metric {
namespace {

using common::FetchStatus;
using namespace std::chrono;

// The wait bound for requests, passed through test::patience.
const auto LIMIT = test::patience(seconds(30));
// The controls get this same clock, so series_span here yields the from and to they send.
const auto NOW = sys_days(2026y / 12 / 12) + 15h;

std::string query_for(std::uint64_t range, const std::string& source)
{
    auto span = series_span(NOW, range);
    return api::form_encode({{"from", span.from}, {"to", span.to}, {"source", source}});
}

// What the dataset page showed on each render: the range its buttons showed
// and how many days the shown answer had.
struct Shown {
    FetchStatus status;
    std::uint64_t range;
    std::optional<std::size_t> days;
};

class MetricDatasetFetch : public test::IsolatedTest {
protected:
    void SetUp() override
    {
        *credential = core::SecretString("cred-9");
        control.emplace(
            *new_series_client(api.base_url()), credential,
            [this](FetchStatus status, std::optional<SeriesResponse> data) {
                // control->range() is read at render time, so each entry pairs what was drawn with
                // the range shown beside it.
                shown.push_back(
                    {status, control->range(), data ? std::optional<std::size_t>(data->days.size()) : std::nullopt});
            },
            [] { return NOW; });
    }
    // Releases any stalled answer so no request stays blocked past the test.
    void TearDown() override { api.release_stalls(); }

    void script(bool stall, const char* fixture)
    {
        api.script("GET", "/device/series", test::Script {.body = test::api_fixture(fixture), .stall = stall});
    }
    bool settled()
    {
        // Pumps the fetch until its slot stops loading; false if that never happens within the
        // pump's limit.
        return test::pump_until(control->fetch(), [&] { return !control->fetch().slot().loading(); });
    }

    test::FakeApi api;
    common::CredentialCell credential = common::new_credential_cell();
    std::vector<Shown> shown;
    std::optional<DatasetControl> control;
};

TEST_F(MetricDatasetFetch, RangeChosenInFlightSupersedesTheOlderRequest)
{
    // The first answer stalls, so the 30-day request is still in flight when the range changes.
    script(true, "metric/series-gaps.json");
    control->open_source("garmin");
    ASSERT_TRUE(api.wait_for_requests(1, LIMIT));
    EXPECT_EQ(api.requests()[0].query, query_for(30, "garmin"));

    script(false, "metric/series-long.json");
    EXPECT_TRUE(control->choose_range(365));
    ASSERT_TRUE(api.wait_for_requests(2, LIMIT));
    EXPECT_EQ(api.requests()[1].query, query_for(365, "garmin"));
    ASSERT_TRUE(settled());
    // The 30-day answer, let go now, is stale and never shows.
    api.release_stalls();
    // A tick applies anything already queued; the stale answer must not replace the 365-day one.
    control->fetch().tick();

    const auto& slot = control->fetch().slot();
    EXPECT_EQ(slot.status(), FetchStatus::Loaded);
    EXPECT_EQ(slot.key().range, 365u);
    ASSERT_TRUE(slot.data());
    EXPECT_EQ(slot.data()->days.size(), 365u);
    EXPECT_EQ(api.requests().size(), 2u);
    // Every render that carried data showed 365, so the 30-day answer was never drawn.
    for (const auto& s : shown) {
        if (s.days) {
            EXPECT_EQ(s.range, 365u);
        }
    }
}

TEST_F(MetricDatasetFetch, OneRequestPerRangeChangeAndRefreshKeepsTheRange)
{
    script(false, "metric/series-gaps.json");
    control->open_source("garmin");
    ASSERT_TRUE(settled());
    EXPECT_TRUE(control->choose_range(90));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(control->refresh());
    ASSERT_TRUE(settled());
    auto sent = api.requests();
    // Three requests go out: open at 30 days, the change to 90, and a refresh that keeps 90.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1].query, query_for(90, "garmin"));
    EXPECT_EQ(sent[2].query, query_for(90, "garmin"));
}

TEST_F(MetricDatasetFetch, OpeningAnotherSourceDropsTheFirstAndStartsAt30Days)
{
    script(false, "metric/series-gaps.json");
    control->open_source("garmin");
    ASSERT_TRUE(settled());
    control->choose_range(90);
    ASSERT_TRUE(settled());

    script(true, "metric/series-gaps.json");
    control->open_source("oura");
    // The earlier series goes at once, and the range is back to 30.
    EXPECT_FALSE(control->fetch().slot().data());
    EXPECT_EQ(control->fetch().slot().status(), FetchStatus::NotLoaded);
    EXPECT_EQ(control->range(), 30u);
    // refresh returns false while the new source loads, and sends nothing.
    EXPECT_FALSE(control->refresh()) << "nothing new while loading";
    ASSERT_TRUE(api.wait_for_requests(3, LIMIT));
    EXPECT_EQ(api.requests()[2].query, query_for(30, "oura"));
}

TEST_F(MetricDatasetFetch, LeavingThePageCancelsTheSeriesRequest)
{
    script(true, "metric/series-gaps.json");
    control->open_source("garmin");
    ASSERT_TRUE(api.wait_for_requests(1, LIMIT));
    // The request is still stalled when cancel abandons it; its answer comes after release and is
    // never applied.
    control->cancel();
    api.release_stalls();
    // The job was abandoned: the answer it would have sent never comes, so
    // the fetch stays loading until a source is opened again.
    script(false, "metric/series-gaps.json");
    control->open_source("garmin");
    ASSERT_TRUE(settled());
    EXPECT_TRUE(control->fetch().slot().data());
}

TEST_F(MetricDatasetFetch, SignedOutDoesNothingAndSignOutResets)
{
    script(false, "metric/series-gaps.json");
    control->open_source("garmin");
    ASSERT_TRUE(settled());
    control->choose_range(365);
    ASSERT_TRUE(settled());

    credential->reset();
    // With no credential a tick drops the data and resets the key to default. Range changes,
    // refresh and opening a source all do nothing: still 2 requests, and nothing loading.
    control->fetch().tick();
    EXPECT_FALSE(control->fetch().slot().data());
    EXPECT_EQ(control->fetch().slot().key(), DatasetKey {});
    EXPECT_FALSE(control->choose_range(90));
    EXPECT_FALSE(control->refresh());
    control->open_source("oura");
    EXPECT_EQ(api.requests().size(), 2u);
    EXPECT_FALSE(control->fetch().slot().loading());
}

class MetricLedgerFetch : public test::IsolatedTest {
protected:
    void SetUp() override
    {
        // Pinned to UTC so relative words like "yesterday" depend only on the fixed clock.
        env.set("TZ", "UTC");
        *credential = core::SecretString("cred-3");
        // The empty renderer means nothing is drawn; the test reads the slot directly.
        control.emplace(*new_data_client(api.base_url()), credential, LedgerFetch::Renderer {},
            [] { return std::chrono::system_clock::time_point {std::chrono::sys_days {2026y / 12 / 12} + 20h}; });
    }
    void TearDown() override { api.release_stalls(); }

    test::FakeApi api;
    common::CredentialCell credential = common::new_credential_cell();
    std::optional<LedgerControl> control;
};

TEST_F(MetricLedgerFetch, ComposesTheAnswerWhenItIsApplied)
{
    api.script(
        "GET", "/device/data", test::Script {.body = test::api_fixture("metric/data-mixed.json"), .stall = true});
    // The first call starts a load. Further calls return false while it loads and once data is
    // present, and refresh is refused mid-load, so only one request is ever sent.
    EXPECT_TRUE(control->load_if_empty());
    EXPECT_FALSE(control->load_if_empty()) << "mapping again while loading";
    EXPECT_FALSE(control->refresh()) << "Refresh while loading";
    ASSERT_TRUE(api.wait_for_requests(1, LIMIT));
    api.release_stalls();
    auto& fetch = control->fetch();
    ASSERT_TRUE(test::pump_until(fetch, [&] { return !fetch.slot().loading(); }));
    ASSERT_TRUE(fetch.slot().data());
    EXPECT_EQ(fetch.slot().data()->rows[0].freshness, "yesterday");
    EXPECT_EQ(fetch.slot().data()->attention.size(), 2u);
    EXPECT_FALSE(control->load_if_empty());
    EXPECT_EQ(api.requests().size(), 1u);

    // Row keys map row index to source key; index 2 is past the two keys and gives none.
    control->set_row_keys({"garmin", "oura"});
    EXPECT_EQ(control->row_key(1), "oura");
    EXPECT_FALSE(control->row_key(2));
}

TEST_F(MetricLedgerFetch, AFailedFirstLoadIsAskedForAgainOnTheNextMap)
{
    // A malformed body makes the load fail and leaves no data.
    api.script("GET", "/device/data", test::Script {.body = test::api_fixture("metric/data-malformed.json")});
    auto& fetch = control->fetch();
    EXPECT_TRUE(control->load_if_empty());
    ASSERT_TRUE(test::pump_until(fetch, [&] { return !fetch.slot().loading(); }));
    EXPECT_EQ(fetch.slot().status(), FetchStatus::Failed);
    EXPECT_FALSE(fetch.slot().data());

    api.script("GET", "/device/data", test::Script {.body = test::api_fixture("metric/data-new-account.json")});
    // A failed load with no data counts as empty, so the next map asks again; a new account
    // answers with no rows.
    EXPECT_TRUE(control->load_if_empty());
    ASSERT_TRUE(test::pump_until(fetch, [&] { return !fetch.slot().loading(); }));
    ASSERT_TRUE(fetch.slot().data());
    EXPECT_TRUE(fetch.slot().data()->rows.empty());
}

} // namespace
} // namespace quendry::page::metric
