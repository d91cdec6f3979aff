// The four written sections of a Today answer (brief, weather, agenda,
// intention): one update per section from each answer, and the slot the
// page keeps for each, so a section the server could not compute keeps its
// last good copy and says it is stale.
#pragma once

#include "page/today/metrics.hpp"
#include "page/today/records.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quendry::page::today {

template <typename T> struct Ready {
    T value;
};
struct Unavailable { };
struct Absent { };
struct Unchanged { };

template <typename T> using SectionUpdate = std::variant<Ready<T>, Unavailable, Absent, Unchanged>;

enum class SectionState : std::uint8_t { Ready, Failed, Absent };

template <typename T> struct SectionSlot {
    std::optional<T> value {};
    SectionState state = SectionState::Absent;

    void apply(SectionUpdate<T> update)
    {
        if (auto* ready = std::get_if<Ready<T>>(&update)) {
            value = std::move(ready->value);
            state = SectionState::Ready;
        } else if (std::holds_alternative<Unavailable>(update)) {
            state = SectionState::Failed;
        } else if (std::holds_alternative<Absent>(update)) {
            value.reset();
            state = SectionState::Absent;
        }
    }
};

struct TodaySections {
    SectionUpdate<Brief> brief = Absent {};
    SectionUpdate<Weather> weather = Absent {};
    SectionUpdate<Agenda> agenda = Absent {};
    SectionUpdate<Intention> intention = Absent {};
};

struct AttentionRow {
    std::string title;
    std::string age;
};

// Whether any source is connected, once the data part said so.
enum class Connection : std::uint8_t { Unknown, NoneConnected, Connected };

struct TodayPayload {
    std::optional<Lede> lede {};
    std::vector<RhythmEntry> metric_entries {};
    std::vector<AttentionRow> source_rows {};
    std::optional<ProfileOut> profile {};
    std::optional<AnimalState> animal {};
    std::optional<LedeSeries> lede_series {};
    SectionSlot<Brief> brief {};
    SectionSlot<Weather> weather {};
    SectionSlot<Agenda> agenda {};
    SectionSlot<Intention> intention {};
    bool sources_failed = false;
    // 0 not yet known, 1 nothing connected, 2 at least one source connected.
    Connection connection = Connection::Unknown;
};

inline constexpr std::size_t BRIEF_SENTENCES_CAP = 2;
inline constexpr std::size_t WEATHER_READINGS_CAP = 6;
inline constexpr std::size_t AGENDA_EVENTS_CAP = 6;
inline constexpr std::size_t ALL_DAY_CAP = 3;

TodaySections filter_today_sections(std::optional<Brief> brief, std::optional<Intention> intention,
    std::optional<DayAhead> day_ahead, const std::vector<std::string>& unavailable);

// Every slot takes its update; without sections (a failed fetch) every slot
// takes Unchanged.
void split_payload_sections(TodayPayload& payload, std::optional<TodaySections> sections);

// The copy the page shows: metric entries in the person's order.
TodayPayload payload_for_display(const TodayPayload& payload, const std::vector<std::string>& layout);

} // namespace quendry::page::today
