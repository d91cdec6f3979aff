// The records of the Metric page's two answers: the data overview of
// "/device/data" and the series of "/device/series". The Today answer
// carries the same two records as optional members.
#pragma once

#include "core/record/codec.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace quendry::page::metric {

// One metric of a series answer. The positions in values, counts, high and low are parallel
// entries, and an entry may be absent.
struct MetricSeries {
    std::string metric;
    std::string unit {};
    std::vector<std::optional<double>> values {};
    // Optional rather than defaulted, so a missing previous mean stays distinct from zero.
    std::optional<double> previous_mean {};
    std::string agg {};
    std::vector<std::optional<std::uint64_t>> counts {};
    std::uint64_t rows = 0;
    std::vector<std::string> sources {};
    std::string winner {};
    // high and low are optional lists of optional values: a band that is absent is told apart from
    // an empty one, and single entries can also be missing.
    std::optional<std::vector<std::optional<double>>> high {};
    std::optional<std::vector<std::optional<double>>> low {};

    static constexpr std::string_view record_name = "MetricSeries";
    // Pairs each answer field name with its member. Only metric is required; every other member
    // falls back to its initializer or stays unset.
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {required("metric", &MetricSeries::metric), defaulted("unit", &MetricSeries::unit),
            defaulted("values", &MetricSeries::values), optional("previous_mean", &MetricSeries::previous_mean),
            defaulted("agg", &MetricSeries::agg), defaulted("counts", &MetricSeries::counts),
            defaulted("rows", &MetricSeries::rows), defaulted("sources", &MetricSeries::sources),
            defaulted("winner", &MetricSeries::winner), optional("high", &MetricSeries::high),
            optional("low", &MetricSeries::low)};
    }
};

// Every field is defaulted, so each member's initializer gives its value when the field is absent:
// no days, no series, not truncated, zero counts.
struct SeriesResponse {
    std::vector<std::string> days {};
    std::vector<MetricSeries> series {};
    std::string bucket {};
    std::string tz {};
    std::uint32_t metrics_total = 0;
    bool truncated = false;
    std::uint32_t within_activity = 0;

    static constexpr std::string_view record_name = "SeriesResponse";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("days", &SeriesResponse::days), defaulted("series", &SeriesResponse::series),
            defaulted("bucket", &SeriesResponse::bucket), defaulted("tz", &SeriesResponse::tz),
            defaulted("metrics_total", &SeriesResponse::metrics_total),
            defaulted("truncated", &SeriesResponse::truncated),
            defaulted("within_activity", &SeriesResponse::within_activity)};
    }
};

// health is required. The three timestamps stay as text here; any reading of them happens
// elsewhere.
struct ConnectorHealth {
    std::string health;
    std::optional<std::string> connected_at {};
    std::optional<std::string> last_synced_at {};
    std::optional<std::string> needs_attention_since {};

    static constexpr std::string_view record_name = "ConnectorHealth";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {required("health", &ConnectorHealth::health),
            optional("connected_at", &ConnectorHealth::connected_at),
            optional("last_synced_at", &ConnectorHealth::last_synced_at),
            optional("needs_attention_since", &ConnectorHealth::needs_attention_since)};
    }
};

// One row of the data overview. source and kind are required, and count and metrics default to
// zero and empty.
struct SourceRow {
    std::string source;
    std::string kind;
    std::uint64_t count = 0;
    std::vector<std::string> metrics {};
    // An optional bool, so "not said" is kept apart from false.
    std::optional<bool> quiet {};
    std::optional<std::string> first_ts {};
    std::optional<std::string> last_ts {};
    std::optional<ConnectorHealth> connector {};

    static constexpr std::string_view record_name = "SourceRow";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {required("source", &SourceRow::source), required("kind", &SourceRow::kind),
            defaulted("count", &SourceRow::count), defaulted("metrics", &SourceRow::metrics),
            optional("quiet", &SourceRow::quiet), optional("first_ts", &SourceRow::first_ts),
            optional("last_ts", &SourceRow::last_ts), optional("connector", &SourceRow::connector)};
    }
};

// All three members are required here, whereas DataOverview marks the totals object itself as
// defaulted.
struct Totals {
    std::uint64_t datapoints = 0;
    std::uint64_t sources = 0;
    std::uint64_t memories = 0;

    static constexpr std::string_view record_name = "Totals";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {required("datapoints", &Totals::datapoints), required("sources", &Totals::sources),
            required("memories", &Totals::memories)};
    }
};

// With both fields defaulted, an answer lacking them decodes to no sources and zero totals.
struct DataOverview {
    std::vector<SourceRow> sources {};
    Totals totals {};

    static constexpr std::string_view record_name = "DataOverview";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("sources", &DataOverview::sources), defaulted("totals", &DataOverview::totals)};
    }
};

} // namespace quendry::page::metric
