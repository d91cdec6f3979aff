// The records of the Today answer. The series and the data overview are the
// Metric page's records; only their Today-read fields matter here, the rest
// are carried so the same records can serve both pages.
#pragma once

#include "core/record/codec.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace quendry::page::today {

struct MetricSeries {
    std::string metric;
    std::string unit {};
    std::vector<std::optional<double>> values {};
    std::optional<double> previous_mean {};
    std::string agg {};
    std::vector<std::optional<std::uint64_t>> counts {};
    std::uint64_t rows = 0;
    std::vector<std::string> sources {};
    std::string winner {};
    std::optional<std::vector<std::optional<double>>> high {};
    std::optional<std::vector<std::optional<double>>> low {};

    static constexpr std::string_view record_name = "MetricSeries";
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

struct SourceRow {
    std::string source;
    std::string kind;
    std::uint64_t count = 0;
    std::vector<std::string> metrics {};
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

struct ProfileOut {
    std::int64_t id = 0;
    std::string name;
    std::string pinned_metric {};

    static constexpr std::string_view record_name = "ProfileOut";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {required("id", &ProfileOut::id), required("name", &ProfileOut::name),
            defaulted("pinned_metric", &ProfileOut::pinned_metric)};
    }
};

struct AnimalState {
    std::string animal;
    std::string name;
    std::string state;
    std::vector<std::string> reasons {};

    static constexpr std::string_view record_name = "AnimalState";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {required("animal", &AnimalState::animal), required("name", &AnimalState::name),
            required("state", &AnimalState::state), defaulted("reasons", &AnimalState::reasons)};
    }
};

struct AnimalEnvelope {
    std::int64_t window_days = 0;
    std::optional<AnimalState> animal {};

    static constexpr std::string_view record_name = "AnimalEnvelope";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("window_days", &AnimalEnvelope::window_days),
            optional_no_default("animal", &AnimalEnvelope::animal)};
    }
};

struct Delta {
    std::optional<double> value {};
    std::optional<double> baseline {};
    std::string band {};

    static constexpr std::string_view record_name = "Delta";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {
            optional("value", &Delta::value), optional("baseline", &Delta::baseline), defaulted("band", &Delta::band)};
    }
};

struct Lede {
    std::string metric;
    Delta reading;
    std::int64_t baseline_days = 0;
    std::optional<double> delta_pct {};

    static constexpr std::string_view record_name = "Lede";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {required("metric", &Lede::metric), required("reading", &Lede::reading),
            defaulted("baseline_days", &Lede::baseline_days), optional("delta_pct", &Lede::delta_pct)};
    }
};

struct Brief {
    std::string verdict;
    std::vector<std::string> sentences {};
    std::optional<std::string> fallback {};

    static constexpr std::string_view record_name = "Brief";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {required("verdict", &Brief::verdict), defaulted("sentences", &Brief::sentences),
            optional("fallback", &Brief::fallback)};
    }
};

struct WeatherReading {
    std::string label;
    std::string value;

    static constexpr std::string_view record_name = "WeatherReading";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {required("label", &WeatherReading::label), required("value", &WeatherReading::value)};
    }
};

struct Weather {
    std::optional<std::string> headline {};
    std::vector<WeatherReading> readings {};
    std::optional<std::string> light {};
    std::optional<std::string> hedge {};

    static constexpr std::string_view record_name = "Weather";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {optional("headline", &Weather::headline), defaulted("readings", &Weather::readings),
            optional("light", &Weather::light), optional("hedge", &Weather::hedge)};
    }
};

struct Event {
    std::string title;
    std::string starts_at;
    std::optional<std::string> ends_at {};

    static constexpr std::string_view record_name = "Event";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {required("title", &Event::title), required("starts_at", &Event::starts_at),
            optional("ends_at", &Event::ends_at)};
    }
};

struct Agenda {
    bool has_calendar = false;
    std::optional<std::string> summary {};
    std::vector<Event> events {};
    std::vector<std::string> all_day {};

    static constexpr std::string_view record_name = "Agenda";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("has_calendar", &Agenda::has_calendar), optional("summary", &Agenda::summary),
            defaulted("events", &Agenda::events), defaulted("all_day", &Agenda::all_day)};
    }
};

struct DayAhead {
    std::optional<Weather> weather {};
    std::optional<Agenda> agenda {};
    std::vector<std::string> unavailable {};

    static constexpr std::string_view record_name = "DayAhead";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {optional("weather", &DayAhead::weather), optional("agenda", &DayAhead::agenda),
            defaulted("unavailable", &DayAhead::unavailable)};
    }
};

struct Intention {
    std::optional<std::string> line {};

    static constexpr std::string_view record_name = "Intention";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {optional("line", &Intention::line)};
    }
};

struct TodayResponse {
    std::optional<ProfileOut> profile {};
    std::optional<SeriesResponse> series {};
    std::optional<AnimalEnvelope> animal {};
    std::optional<DataOverview> data {};
    std::optional<Lede> lede {};
    std::optional<Brief> brief {};
    std::optional<DayAhead> day_ahead {};
    std::optional<Intention> intention {};
    std::vector<std::string> unavailable {};

    static constexpr std::string_view record_name = "TodayResponse";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {optional("profile", &TodayResponse::profile), optional("series", &TodayResponse::series),
            optional("animal", &TodayResponse::animal), optional("data", &TodayResponse::data),
            optional("lede", &TodayResponse::lede), optional("brief", &TodayResponse::brief),
            optional("day_ahead", &TodayResponse::day_ahead), optional("intention", &TodayResponse::intention),
            defaulted("unavailable", &TodayResponse::unavailable)};
    }
};

} // namespace quendry::page::today
