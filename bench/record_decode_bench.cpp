// What the strict record layer costs on a large answer: decoding a few MB
// of nested records with the record codec against nlohmann's plain parse
// of the same bytes into a generic value. The ratio is printed at the end;
// the strict layer is meant to stay well under 2x.
#include "core/record/codec.hpp"

#include "ratio.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <format>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace rec = quendry::core::record;

struct Row {
    std::string ts {};
    double value {};
    std::optional<std::uint64_t> count {};
    std::string source {};

    static constexpr std::string_view record_name = "Row";
    static constexpr auto record_fields()
    {
        return std::tuple {rec::required("ts", &Row::ts), rec::defaulted("value", &Row::value),
            rec::optional("count", &Row::count), rec::defaulted("source", &Row::source)};
    }
};

struct Series {
    std::string metric {};
    std::string unit {};
    std::vector<std::optional<double>> values {};
    std::optional<double> previous_mean {};
    std::string agg {};
    std::vector<std::uint64_t> counts {};
    std::vector<Row> rows {};
    std::map<std::string, std::uint64_t> sources {};

    static constexpr std::string_view record_name = "MetricSeries";
    static constexpr auto record_fields()
    {
        return std::tuple {rec::required("metric", &Series::metric), rec::defaulted("unit", &Series::unit),
            rec::defaulted("values", &Series::values), rec::optional("previous_mean", &Series::previous_mean),
            rec::defaulted("agg", &Series::agg), rec::defaulted("counts", &Series::counts),
            rec::defaulted("rows", &Series::rows), rec::defaulted("sources", &Series::sources)};
    }
};

struct Answer {
    std::uint32_t days {};
    std::vector<Series> series {};
    std::string bucket {};
    std::string tz {};
    bool truncated {};

    static constexpr std::string_view record_name = "SeriesResponse";
    static constexpr auto record_fields()
    {
        return std::tuple {rec::defaulted("days", &Answer::days), rec::defaulted("series", &Answer::series),
            rec::defaulted("bucket", &Answer::bucket), rec::defaulted("tz", &Answer::tz),
            rec::defaulted("truncated", &Answer::truncated)};
    }
};

// About 4 MB: 200 series of 365 values and 120 rows each, with a key the
// record does not declare in every row, as servers add fields over time.
const std::string& large_answer()
{
    static const std::string bytes = [] {
        nlohmann::ordered_json answer
            = {{"days", 365}, {"bucket", "day"}, {"tz", "Europe/Berlin"}, {"truncated", false}};
        auto& series = answer["series"] = nlohmann::ordered_json::array();
        for (int s = 0; s < 200; ++s) {
            nlohmann::ordered_json one = {{"metric", "metric_" + std::to_string(s)}, {"unit", "count"},
                {"previous_mean", 12.5 + s}, {"agg", "sum"}};
            auto& values = one["values"] = nlohmann::ordered_json::array();
            auto& counts = one["counts"] = nlohmann::ordered_json::array();
            for (int d = 0; d < 365; ++d) {
                if (d % 17 == 0)
                    values.push_back(nullptr);
                else
                    values.push_back(d * 1.25 + s);
                counts.push_back(d * 3 + s);
            }
            auto& rows = one["rows"] = nlohmann::ordered_json::array();
            for (int r = 0; r < 120; ++r) {
                rows.push_back({{"ts", "2026-01-01T00:00:" + std::to_string(r % 60) + "Z"}, {"value", r * 0.5},
                    {"count", r}, {"source", "phone"}, {"note", {{"kind", "extra"}, {"level", r}}}});
            }
            one["sources"] = {{"phone", 10 + s}, {"watch", 20 + s}};
            series.push_back(std::move(one));
        }
        return answer.dump();
    }();
    return bytes;
}

void BM_NlohmannParse(benchmark::State& state)
{
    const auto& bytes = large_answer();
    for (auto _ : state) {
        auto value = nlohmann::json::parse(bytes);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_StrictDecode(benchmark::State& state)
{
    const auto& bytes = large_answer();
    for (auto _ : state) {
        auto answer = rec::decode<Answer>(bytes);
        if (!answer) state.SkipWithError(answer.error().message().c_str());
        benchmark::DoNotOptimize(answer);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_StrictDecode)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    return quendry::bench::run_with_ratio(argc, argv, {"BM_StrictDecode", "BM_NlohmannParse", [] {
                                                           return std::format(
                                                               "strict decode / nlohmann parse time ratio on {:.1f} MB",
                                                               static_cast<double>(large_answer().size()) / 1e6);
                                                       }});
}
