// The country the phone form starts on: guessed from the local time zone
// through the system's zone tables, else from the desktop's language names.
#pragma once

#include "account/auth/countries.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quendry::account::auth {

inline constexpr std::string_view ZONE_TABLE_PATH = "/usr/share/zoneinfo/zone.tab";
inline constexpr std::string_view ZONE_SOURCE_PATH = "/usr/share/zoneinfo/tzdata.zi";

// The zone name behind a time-zone identifier (":Europe/Paris", a path into
// the zoneinfo folder, or a link to one); empty when it cannot be told.
std::string zone_name(std::string_view identifier);

// Looks the zone up in the zone table, following the zone source's links
// (at most ten names in all).
std::optional<Region> region_for_zone(std::string_view zone, std::string_view zone_table, std::string_view zone_source);

// "de_CH.UTF-8" gives CH; the first two-letter piece after the language that
// names a listed region decides.
std::optional<Region> region_from_locale(std::string_view name);
std::optional<Region> first_locale_region(std::span<const std::string> language_names);

std::optional<Region> suggest_region(std::string_view zone, std::string_view zone_table, std::string_view zone_source,
    std::span<const std::string> language_names);

// Reads the two zone files (missing, unreadable or non-UTF-8 counts as empty)
// and suggests a region.
std::optional<Region> region_candidates(
    std::string_view time_zone_identifier, std::span<const std::string> language_names);

// The local zone's identifier and the desktop's language names, from GLib.
std::optional<Region> suggest_local_region();

} // namespace quendry::account::auth
