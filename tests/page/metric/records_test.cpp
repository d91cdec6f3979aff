/*
 * Tests decoding of JSON answers into DataOverview and SeriesResponse through api::decode_answer,
 * whose result converts to bool and exposes error() on failure. An empty object yields default
 * members. The fixtures show what each member keeps. The parameterised suites set the boundary:
 * required keys, whole non-negative counts, and no repeated keys. Unknown keys are skipped, and a
 * null inside a values or counts array becomes a gap rather than an error. A single bad member
 * refuses the whole answer.
 */
#include "api/decode.hpp"
#include "page/metric/records.hpp"
#include "page/today/records.hpp"
#include "support/fake_api.hpp"

#include <gtest/gtest.h>

#include <type_traits>

namespace quendry::page::metric {
namespace {

// The Today answer reads the very same records, not copies of them.
static_assert(std::is_same_v<today::SeriesResponse, SeriesResponse>);
static_assert(std::is_same_v<today::DataOverview, DataOverview>);

// Every member is optional at the top level and defaults to empty lists, zero totals and a false
// truncated flag.
TEST(MetricRecords, EmptyObjectsDecodeToEmptyValues)
{
    auto data = api::decode_answer<DataOverview>("{}");
    ASSERT_TRUE(data) << data.error();
    EXPECT_TRUE(data->sources.empty());
    EXPECT_EQ(data->totals.datapoints, 0u);
    EXPECT_EQ(data->totals.sources, 0u);
    EXPECT_EQ(data->totals.memories, 0u);

    auto series = api::decode_answer<SeriesResponse>("{}");
    ASSERT_TRUE(series) << series.error();
    EXPECT_TRUE(series->days.empty());
    EXPECT_TRUE(series->series.empty());
    EXPECT_FALSE(series->truncated);
    EXPECT_EQ(series->metrics_total, 0u);
    EXPECT_EQ(series->within_activity, 0u);
}

// Connector health and sync time stay as the server's text. The sync time is not parsed or
// normalised here.
TEST(MetricRecords, MixedLedgerKeepsEveryMember)
{
    auto data = api::decode_answer<DataOverview>(test::api_fixture("metric/data-mixed.json"));
    ASSERT_TRUE(data) << data.error();
    ASSERT_EQ(data->sources.size(), 5u);
    const auto& garmin = data->sources[0];
    EXPECT_EQ(garmin.kind, "wearable");
    EXPECT_EQ(garmin.count, 1520u);
    EXPECT_EQ(garmin.metrics.size(), 3u);
    ASSERT_TRUE(garmin.connector);
    EXPECT_EQ(garmin.connector->health, "stalled");
    EXPECT_EQ(garmin.connector->last_synced_at, "2026-12-11T20:00:00+00:00");
    EXPECT_EQ(data->sources[1].quiet, false);
    // A source without a connector decodes to an empty optional rather than failing.
    EXPECT_FALSE(data->sources[4].connector);
    EXPECT_EQ(data->totals.memories, 41u);
}

// A null in values becomes an empty optional at that day. counts may be shorter than values (4
// against 5), so the decoder does not require the arrays to line up.
TEST(MetricRecords, SeriesKeepsGapsAsDaysWithoutReading)
{
    auto r = api::decode_answer<SeriesResponse>(test::api_fixture("metric/series-gaps.json"));
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(r->series.size(), 3u);
    const auto& steps = r->series[0];
    ASSERT_EQ(steps.values.size(), 5u);
    EXPECT_FALSE(steps.values[2]);
    EXPECT_EQ(steps.values[3], 8000.0);
    ASSERT_EQ(steps.counts.size(), 4u);
    EXPECT_FALSE(steps.counts[1]);
    EXPECT_TRUE(steps.high);
    EXPECT_FALSE(steps.low);
    EXPECT_EQ(r->metrics_total, 40u);
    EXPECT_TRUE(r->truncated);
}

struct DecodeCase {
    const char* what;
    const char* body;
    bool ok;
};

class DataDecode : public ::testing::TestWithParam<DecodeCase> { };
// Both suites share DecodeCase. ok states only whether the whole answer decodes.
class SeriesDecode : public ::testing::TestWithParam<DecodeCase> { };

TEST_P(DataDecode, AcceptsOrRefusesTheWholeAnswer)
{
    EXPECT_EQ(api::decode_answer<DataOverview>(GetParam().body).has_value(), GetParam().ok) << GetParam().what;
}

TEST_P(SeriesDecode, AcceptsOrRefusesTheWholeAnswer)
{
    EXPECT_EQ(api::decode_answer<SeriesResponse>(GetParam().body).has_value(), GetParam().ok) << GetParam().what;
}

// A connector may be null but not an object lacking health. A totals object must carry all three
// keys, even though a missing totals object defaults. Counts must be non-negative whole JSON
// numbers, not strings. Text members refuse null. A key repeated within one object refuses the
// answer.
INSTANTIATE_TEST_SUITE_P(Cases, DataDecode,
    ::testing::Values(DecodeCase {"source without kind", R"({"sources":[{"source":"a"}]})", false},
        DecodeCase {"source without key", R"({"sources":[{"kind":"a"}]})", false},
        DecodeCase {"bare source", R"({"sources":[{"source":"a","kind":"b"}]})", true},
        DecodeCase {"connector without health", R"({"sources":[{"source":"a","kind":"b","connector":{}}]})", false},
        DecodeCase {"null connector", R"({"sources":[{"source":"a","kind":"b","connector":null}]})", true},
        DecodeCase {"totals without memories", R"({"totals":{"datapoints":1,"sources":1}})", false},
        DecodeCase {"negative count", R"({"sources":[{"source":"a","kind":"b","count":-1}]})", false},
        DecodeCase {"fractional count", R"({"sources":[{"source":"a","kind":"b","count":1.5}]})", false},
        DecodeCase {"quoted count", R"({"sources":[{"source":"a","kind":"b","count":"4"}]})", false},
        DecodeCase {"null text", R"({"sources":[{"source":null,"kind":"b"}]})", false},
        DecodeCase {"repeated key", R"({"totals":{"datapoints":1,"sources":1,"memories":0,"sources":2}})", false},
        DecodeCase {"unknown keys skipped", R"({"extra":[1,{"x":2}],"sources":[]})", true}));

// A whole number is accepted where a float is expected. metrics_total must fit in 32 unsigned
// bits: 4294967295 passes and one more fails. The days array itself refuses null and non-string
// entries. Null inside counts is accepted as a gap.
INSTANTIATE_TEST_SUITE_P(Cases, SeriesDecode,
    ::testing::Values(DecodeCase {"series without metric", R"({"series":[{"unit":"h"}]})", false},
        DecodeCase {"gaps", R"({"series":[{"metric":"m","values":[1.5,null,2]}]})", true},
        DecodeCase {"integer floats", R"({"series":[{"metric":"m","values":[1,2],"previous_mean":3}]})", true},
        DecodeCase {"negative rows", R"({"series":[{"metric":"m","rows":-2}]})", false},
        DecodeCase {"metrics_total too wide", R"({"metrics_total":4294967296})", false},
        DecodeCase {"metrics_total at width", R"({"metrics_total":4294967295})", true},
        DecodeCase {"null in counts", R"({"series":[{"metric":"m","counts":[1,null]}]})", true},
        DecodeCase {"null days", R"({"days":null})", false},
        DecodeCase {"number as day", R"({"days":[20261212]})", false},
        DecodeCase {"text as flag", R"({"truncated":"yes"})", false}));

} // namespace
} // namespace quendry::page::metric
