// The fixed English sentences the Places page builds from its records.
#pragma once

#include "page/places/records.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quendry::page::places {

inline constexpr std::string_view NOT_ON_A_MAP = "Quendry for Linux shows where you go by name, never on a map.";

struct DetailFact {
    std::string label;
    std::string value;
    bool operator==(const DetailFact&) const = default;
};

struct PlaceDetail {
    std::string title;
    std::vector<DetailFact> facts;
    std::string note;
};

struct NamingCounts {
    std::uint64_t by_person = 0;
    std::uint64_t other_way = 0;
    std::uint64_t not_named = 0;
    bool operator==(const NamingCounts&) const = default;
};

std::string visits_count_text(std::uint64_t n);
std::string days_count_text(std::uint64_t n);
std::string sources_count_text(std::uint64_t n);
std::string visits_text(bool present, std::uint64_t n);
std::string time_here_text(std::uint64_t minutes);

// The timestamp's leading "YYYY-MM-DD" as "5 Mar 2024"; the text unchanged
// when it does not start with a date.
std::string last_seen_text(std::string_view timestamp);
// The same date as "5 Mar" and as "March 2024".
std::string short_date_text(std::string_view timestamp);
std::string month_year_text(std::string_view timestamp);

std::string place_display_name(const RankedPlace& place);
std::string name_source_text(std::string_view name_source);
PlaceDetail detail_facts(const RankedPlace& place);
std::string ranked_place_subtitle(const RankedPlace& place);
std::string ranked_window_text(const RankedSection& section);
NamingCounts naming_counts(std::span<const RankedPlace> places);

std::string category_text(std::string_view category);
std::string named_place_subtitle(const NamedPlace& place);
std::string provider_stat_text(bool present, std::uint64_t value, std::string_view unit);
std::string unavailable_notice(bool earlier_data_shown);

// The mark of a place: its record's icon text to one of nine kinds, and each
// kind to a themed icon name.
std::uint8_t icon_kind(const std::optional<std::string>& icon);
inline constexpr std::array<std::string_view, 9> PLACE_ICON_NAMES {"mark-location-symbolic", "user-home-symbolic",
    "mark-location-symbolic", "emoji-activities-symbolic", "emoji-food-symbolic", "mark-location-symbolic",
    "emote-love-symbolic", "accessories-dictionary-symbolic", "starred-symbolic"};

// Search on the display name: the query trimmed and lower-cased by the
// Unicode rules, as a contiguous substring; an empty query matches all.
bool name_matches_query(const RankedPlace& place, std::string_view query);
std::string shown_count_text(std::uint64_t shown, std::uint64_t total);

} // namespace quendry::page::places
