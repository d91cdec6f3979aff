// The records of the Today answer. The series and the data overview are the
// Metric page's records, used here under the same names.
#pragma once

#include "core/record/codec.hpp"
#include "page/metric/records.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace quendry::page::today {

using metric::ConnectorHealth;
using metric::DataOverview;
using metric::MetricSeries;
using metric::SeriesResponse;
using metric::SourceRow;
using metric::Totals;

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
