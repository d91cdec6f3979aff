// The records of the places overview answer. Absent sections and an empty
// list of named places mean different things, so the sections stay optional.
#pragma once

#include "core/record/codec.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace quendry::page::places {

// One ranked place as the server sends it. The display, prompt and detail code each read it field
// by field.
struct RankedPlace {
    // Together with label this decides the shown name: only named with a label present shows the
    // label, and only an unset flag counts the place as not named.
    bool named = false;
    std::optional<std::string> label {};
    // "user" and "geocoder" get fixed wording, an empty value gives no wording, and any other
    // value is looked up as a provider key.
    std::string name_source {};
    std::optional<std::string> category {};
    // Matched against nine icon keys. An absent or unknown value maps to kind 0.
    std::optional<std::string> icon {};
    // Consulted only when no label is shown, where it switches the name to the still-looking-up
    // wording.
    bool address_pending = false;
    std::uint64_t visits = 0;
    // Minutes in the window. The texts show whole hours from 60 minutes up, and the prompts pick
    // the largest value.
    std::uint64_t total_minutes = 0;
    // Parsed as RFC 3339 for the stale-place prompt and cut to its leading date for display. Text
    // that fails to parse is skipped by the prompt and shown raw by the texts.
    std::string last_seen {};
    // Its size gives the source count in the subtitle, and its entries are joined as provider
    // labels in the detail.
    std::vector<std::string> providers {};
    std::uint64_t day_count = 0;

    bool operator==(const RankedPlace&) const = default;

    static constexpr std::string_view record_name = "RankedPlace";
    // Each key pairs a member with the record codec. optional is used for exactly the
    // std::optional members, and defaulted for all others, here and in every record below.
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("named", &RankedPlace::named), optional("label", &RankedPlace::label),
            defaulted("name_source", &RankedPlace::name_source), optional("category", &RankedPlace::category),
            optional("icon", &RankedPlace::icon), defaulted("address_pending", &RankedPlace::address_pending),
            defaulted("visits", &RankedPlace::visits), defaulted("total_minutes", &RankedPlace::total_minutes),
            defaulted("last_seen", &RankedPlace::last_seen), defaulted("providers", &RankedPlace::providers),
            defaulted("day_count", &RankedPlace::day_count)};
    }
};

struct RankedSection {
    // Fills the prompts' "in the last N days" phrase. The window sentence in the texts says ninety
    // days regardless of this value.
    std::uint64_t window_days = 0;
    std::optional<std::string> from {};
    std::string to {};
    std::uint64_t fix_count = 0;
    // Read by classify_ranked to choose ListTruncated, and by ranked_layout when a failed section
    // still shows its places.
    bool truncated = false;
    // The server's count of places. The window sentence and the many-places prompt use it instead
    // of the size of places.
    std::uint64_t total_places = 0;
    std::vector<std::string> providers {};
    // When tracking is on and the section is current, an empty list gives NoPlaces and a non-empty
    // one gives a list state.
    std::vector<RankedPlace> places {};

    bool operator==(const RankedSection&) const = default;

    static constexpr std::string_view record_name = "RankedSection";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("window_days", &RankedSection::window_days),
            optional("from", &RankedSection::from), defaulted("to", &RankedSection::to),
            defaulted("fix_count", &RankedSection::fix_count), defaulted("truncated", &RankedSection::truncated),
            defaulted("total_places", &RankedSection::total_places), defaulted("providers", &RankedSection::providers),
            defaulted("places", &RankedSection::places)};
    }
};

struct NamedPlace {
    std::string name {};
    // Empty text is shown as "no category".
    std::string category {};
    std::string icon {};
    std::string provider {};
    // Absent reads as "not yet observed", which is distinct from a present zero shown as "0 visits
    // recorded".
    std::optional<std::uint64_t> visits_count {};

    bool operator==(const NamedPlace&) const = default;

    static constexpr std::string_view record_name = "NamedPlace";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("name", &NamedPlace::name), defaulted("category", &NamedPlace::category),
            defaulted("icon", &NamedPlace::icon), defaulted("provider", &NamedPlace::provider),
            optional("visits_count", &NamedPlace::visits_count)};
    }
};

struct YearRow {
    std::int64_t year = 0;
    std::uint64_t count = 0;
    std::string first_ts {};
    std::string last_ts {};

    bool operator==(const YearRow&) const = default;

    static constexpr std::string_view record_name = "YearRow";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("year", &YearRow::year), defaulted("count", &YearRow::count),
            defaulted("first_ts", &YearRow::first_ts), defaulted("last_ts", &YearRow::last_ts)};
    }
};

struct YearsSection {
    std::vector<YearRow> years {};
    std::uint64_t total = 0;
    std::optional<std::string> first_ts {};
    std::optional<std::string> last_ts {};

    bool operator==(const YearsSection&) const = default;

    static constexpr std::string_view record_name = "YearsSection";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("years", &YearsSection::years), defaulted("total", &YearsSection::total),
            optional("first_ts", &YearsSection::first_ts), optional("last_ts", &YearsSection::last_ts)};
    }
};

struct ProviderSnapshot {
    std::string provider {};
    std::string updated_at {};
    std::optional<double> total_distance_km {};
    std::optional<std::uint64_t> total_points {};
    std::optional<std::uint64_t> total_countries {};
    std::optional<std::uint64_t> total_cities {};

    bool operator==(const ProviderSnapshot&) const = default;

    static constexpr std::string_view record_name = "ProviderSnapshot";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("provider", &ProviderSnapshot::provider),
            defaulted("updated_at", &ProviderSnapshot::updated_at),
            optional("total_distance_km", &ProviderSnapshot::total_distance_km),
            optional("total_points", &ProviderSnapshot::total_points),
            optional("total_countries", &ProviderSnapshot::total_countries),
            optional("total_cities", &ProviderSnapshot::total_cities)};
    }
};

struct StatisticsSection {
    // Zero marks tracking as off: whenever a statistics section is held with zero, the ranked and
    // history states become NoTracking.
    std::uint64_t stored_fix_count = 0;
    std::vector<ProviderSnapshot> snapshots {};

    bool operator==(const StatisticsSection&) const = default;

    static constexpr std::string_view record_name = "StatisticsSection";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("stored_fix_count", &StatisticsSection::stored_fix_count),
            defaulted("snapshots", &StatisticsSection::snapshots)};
    }
};

// The whole answer. split_overview turns each optional section into a result, matching it against
// unavailable by the names ranked, years, statistics and mine.
struct PlacesOverview {
    std::optional<RankedSection> ranked {};
    std::optional<YearsSection> years {};
    std::optional<StatisticsSection> statistics {};
    // Absent makes the named list unavailable, while an empty vector makes it show the none-named
    // message.
    std::optional<std::vector<NamedPlace>> mine {};
    std::string generated_at {};
    // Names of sections the server could not produce. A listed section fails even when its data is
    // also present.
    std::vector<std::string> unavailable {};

    static constexpr std::string_view record_name = "PlacesOverview";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {optional("ranked", &PlacesOverview::ranked), optional("years", &PlacesOverview::years),
            optional("statistics", &PlacesOverview::statistics), optional("mine", &PlacesOverview::mine),
            defaulted("generated_at", &PlacesOverview::generated_at),
            defaulted("unavailable", &PlacesOverview::unavailable)};
    }
};

} // namespace quendry::page::places
