/*
 * Tests the metric ledger's pure functions. ledger_model turns a decoded DataOverview and a fixed
 * instant into rows, attention entries and totals. ledger_rows, ledger_summary, activatable_keys
 * and failure_notice then draw text from a ViewState and an optional model, and ledger_view_state
 * picks that ViewState from the fetch status and whether a model exists. Every model is built
 * against NOW, so relative ages such as "yesterday" stay fixed. The zone test changes TZ to show
 * that no age label depends on the local zone.
 */
#include "api/decode.hpp"
#include "page/metric/ledger.hpp"
#include "support/fake_api.hpp"
#include "support/temp_env.hpp"

#include <gtest/gtest.h>

#include <ctime>

namespace quendry::page::metric {
namespace {

using common::FetchStatus;
using namespace std::chrono_literals;

// Every time here is read in one pinned zone.
class MetricLedger : public test::IsolatedTest {
protected:
    // Starts each fixture test from one known zone. The zone test below overrides this for each of
    // its zones.
    void SetUp() override { env.set("TZ", "UTC"); }

    // Decodes the shared five-source fixture and builds its model at NOW. ASSERT_* only works in
    // functions returning void, so a decode failure is reported through EXPECT_TRUE here.
    static LedgerModel mixed()
    {
        auto data = api::decode_answer<DataOverview>(test::api_fixture("metric/data-mixed.json"));
        EXPECT_TRUE(data);
        return ledger_model(*data, NOW);
    }
    // 20:00 UTC on the reference day. Each age below is counted back from it: a time at 20:00 the
    // day before is exactly 24 h and reads "yesterday".
    static constexpr core::UtcInstant NOW {std::chrono::sys_days {2026y / 12 / 12} + 20h};
};

// A row's detail joins the datapoint label, the metric label, the freshness and "needs attention"
// with " · ". Parts that are empty are left out.
TEST_F(MetricLedger, RowsCarryFreshnessAndAttentionOfTheAnswer)
{
    auto model = mixed();
    // Rows follow the fixture's source order, one row per source.
    ASSERT_EQ(model.rows.size(), 5u);
    EXPECT_EQ(ledger_rows(ViewState::Ready, model),
        (std::vector<TitledRow> {
            {"Garmin", "1520 datapoints · 3 metrics · yesterday · needs attention"},
            // An unreadable sync time and no last datapoint: no freshness.
            {"Oura", "1 datapoint · 0 metrics"},
            // Only exactly "stalled" marks a source.
            {"Apple Health", "640 datapoints · 2 metrics · today"},
            // Without a sync time the last datapoint decides.
            {"Withings", "12 datapoints · 1 metric · 102 days ago · needs attention"},
            // No connector never needs attention, however old.
            {"Manual", "3 datapoints · 1 metric · 710 days ago"},
        }));
    // The fifth source has no connector object, so its status is NoConnector rather than a health
    // value.
    EXPECT_EQ(model.rows[4].status, RowStatus::NoConnector);
    EXPECT_EQ(model.rows[0].kind, "wearable");
    // Only flagged rows enter the attention list, in row order, each as its lower-case source key
    // plus its freshness text.
    EXPECT_EQ(model.attention, (std::vector<AttentionEntry> {{"garmin", "yesterday"}, {"withings", "102 days ago"}}));
    // The attention lines use the display name rather than the key. Here 2176 also equals the row
    // counts summed (1520+1+640+12+3), but the next test shows the headline comes from totals.
    EXPECT_EQ(ledger_summary(ViewState::Ready, model),
        (LedgerSummary {"2176 datapoints across 5 sources", {"Garmin · yesterday", "Withings · 102 days ago"}}));
}

// Health "never" flags the source, and with neither a sync time nor a last datapoint there is no
// age to append.
TEST_F(MetricLedger, AttentionLineWithoutTimeIsTheProviderAlone)
{
    SourceRow source {.source = "oura", .kind = "ring", .count = 0, .connector = ConnectorHealth {.health = "never"}};
    auto model = ledger_model(DataOverview {.sources = {source}, .totals = {1, 1, 0}}, NOW);
    // The headline reads totals.datapoints (1), not the row's own count of 0.
    EXPECT_EQ(ledger_summary(ViewState::Ready, model), (LedgerSummary {"1 datapoint across 1 source", {"Oura"}}));
    EXPECT_EQ(ledger_row_detail(model.rows[0]), "0 datapoints · 0 metrics · needs attention");
}

// The offset-less last datapoint is a UTC time and the ages are measured
// against UTC, so no local zone moves a label across a day.
TEST_F(MetricLedger, AgesAreTheSameInEveryZone)
{
    // last_ts carries no offset and is read as UTC. synced, when present, carries its own offset
    // and takes precedence.
    struct Case {
        const char* last_ts;
        std::optional<const char*> synced;
        const char* age;
    };
    // Ages are whole 24 h steps back from NOW: under 24 h reads "today", 24 h up to 48 h reads
    // "yesterday", then "n days ago". Future times also read "today". 09:00+14:00 on the 12th is
    // 19:00Z on the 11th, 25 h before NOW. 10:00-11:00 on the 11th is 21:00Z, 23 h before NOW. An
    // unreadable sync time falls back to last_ts, 12 h before NOW.
    const Case cases[] = {
        {"2026-12-11T21:00:00", std::nullopt, "today"}, // 23 h
        {"2026-12-12T19:59:59.999", std::nullopt, "today"},
        {"2026-12-13T06:00:00", std::nullopt, "today"}, // ahead of now
        {"2026-12-11T20:00:00", std::nullopt, "yesterday"}, // exactly 24 h
        {"2026-12-10T20:00:00.500", std::nullopt, "yesterday"}, // 47.99 h
        {"2026-12-10T20:00:00", std::nullopt, "2 days ago"},
        {"2026-12-01T21:00:00", std::nullopt, "10 days ago"},
        // A readable sync time wins over the last datapoint; its offset counts.
        {"2026-01-01T00:00:00", "2026-12-12T09:00:00+14:00", "yesterday"}, // 25 h
        {"2026-01-01T00:00:00", "2026-12-11T10:00:00-11:00", "today"}, // 23 h
        {"2026-12-12T08:00:00", "not a time", "today"},
    };
    // Two zones sit at the far positive and negative offsets, and one has a half-hour offset. Any
    // of them would shift a day boundary if local time leaked into the ages.
    for (const char* zone : {"UTC", "Pacific/Kiritimati", "Pacific/Pago_Pago", "America/St_Johns"}) {
        env.set("TZ", zone);
        // The C library reads TZ again only after tzset, so without this call the old zone could
        // stay in effect.
        tzset();
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(zone) + " " + c.last_ts);
            SourceRow source {.source = "oura", .kind = "ring", .count = 2, .last_ts = c.last_ts};
            // Health "ok" keeps attention out of the way, so only the freshness is under test.
            if (c.synced) source.connector = ConnectorHealth {.health = "ok", .last_synced_at = *c.synced};
            auto model = ledger_model(DataOverview {.sources = {source}, .totals = {2, 1, 0}}, NOW);
            EXPECT_EQ(model.rows.at(0).freshness, c.age);
        }
    }
}

// The number comes first and stays ungrouped. The word takes an "s" unless the count is exactly 1,
// so zero reads as plural.
TEST(MetricLedgerTexts, CountLabels)
{
    struct Case {
        std::uint64_t n;
        const char* word;
        const char* text;
    };
    for (auto c : {Case {0, "metric", "0 metrics"}, Case {1, "source", "1 source"},
             Case {2, "datapoint", "2 datapoints"}, Case {1234567, "datapoint", "1234567 datapoints"}}) {
        EXPECT_EQ(count_label(c.n, c.word), c.text);
    }
}

struct StateCase {
    FetchStatus status;
    // A number builds a model with that many default rows. The row contents play no part in
    // choosing the state.
    std::optional<std::size_t> rows; // none: no model
    ViewState state;
};

class LedgerState : public ::testing::TestWithParam<StateCase> { };

TEST_P(LedgerState, FollowsStatusAndModel)
{
    std::optional<LedgerModel> model;
    if (GetParam().rows)
        model = LedgerModel {.rows = std::vector<LedgerRow>(*GetParam().rows), .attention = {}, .totals = {}};
    EXPECT_EQ(ledger_view_state(GetParam().status, model), GetParam().state);
}

// Failed wins whether or not a model exists. NotLoaded reads as Loading even with a model, and so
// does Loaded without a model. Refreshing with rows stays Ready. Loaded with zero rows is Empty.
INSTANTIATE_TEST_SUITE_P(Cases, LedgerState,
    ::testing::Values(StateCase {FetchStatus::Failed, std::nullopt, ViewState::Failed},
        StateCase {FetchStatus::Failed, 2, ViewState::Failed},
        StateCase {FetchStatus::NotLoaded, 2, ViewState::Loading}, StateCase {FetchStatus::Loaded, 2, ViewState::Ready},
        StateCase {FetchStatus::Refreshing, 1, ViewState::Ready}, StateCase {FetchStatus::Loaded, 0, ViewState::Empty},
        StateCase {FetchStatus::Loaded, std::nullopt, ViewState::Loading}));

// Loading draws one placeholder row and nothing else. Empty still draws a zero headline and a
// no-flags line. A failed first request draws no rows and an empty summary. A failed refresh keeps
// the previous rows, summary and keys, and prefixes the notice.
TEST_F(MetricLedger, EachStateDrawsItsRowsSummaryKeysAndNotice)
{
    auto model = mixed();
    LedgerModel none {.rows = {}, .attention = {}, .totals = {0, 0, 0}};
    struct Case {
        const char* what;
        ViewState state;
        std::optional<LedgerModel> model;
        std::size_t rows;
        LedgerSummary summary;
        std::size_t keys;
        std::optional<std::string> notice;
    };
    const Case cases[] = {
        {"first load", ViewState::Loading, std::nullopt, 1, {"Loading…", {}}, 0, std::nullopt},
        {"new account", ViewState::Empty, none, 0, {"0 datapoints across 0 sources", {"No attention flags."}}, 0,
            std::nullopt},
        {"first request failed", ViewState::Failed, std::nullopt, 0, {}, 0, "Couldn't refresh — try Refresh above."},
        {"refresh failed", ViewState::Failed, model, 5,
            {"2176 datapoints across 5 sources", {"Garmin · yesterday", "Withings · 102 days ago"}}, 5,
            "Showing your last update. Couldn't refresh — try Refresh above."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto rows = ledger_rows(c.state, c.model);
        EXPECT_EQ(rows.size(), c.rows);
        if (c.state == ViewState::Loading) {
            EXPECT_EQ(rows.front(), (TitledRow {"Loading…", ""}));
        }
        EXPECT_EQ(ledger_summary(c.state, c.model), c.summary);
        EXPECT_EQ(activatable_keys(c.state, c.model).size(), c.keys);
        // failure_notice needs only whether a model exists. Each non-Failed case gets no notice.
        EXPECT_EQ(failure_notice(c.state, c.model.has_value()), c.notice);
    }
    // Keys are the lower-case source keys in row order, not the displayed titles.
    EXPECT_EQ(activatable_keys(ViewState::Ready, model).front(), "garmin");
}

} // namespace
} // namespace quendry::page::metric
