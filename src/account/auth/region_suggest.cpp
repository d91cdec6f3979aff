/*
 * Guesses the person's country for the phone form, first from the local time zone and then from
 * the language names. The zone identifier is reduced to a name under /usr/share/zoneinfo and
 * looked up in the zone table's third column. If the name is not listed, Link lines in the zone
 * source are followed, up to ten lookups. Zones that belong to no country end the search. If no
 * supported region comes out, the two-letter pieces after the first in each language name are
 * tried in order. Both files are read again on each call.
 */
#include "account/auth/region_suggest.hpp"

#include "core/gobj.hpp"

#include <glib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace quendry::account::auth {

namespace {

constexpr std::string_view ZONEINFO_PREFIX = "/usr/share/zoneinfo/";
constexpr int MAX_LOOKUPS = 10;

// Calls visit(fields) for each line, split at runs of white space.
template <typename F> void for_each_line_fields(std::string_view text, F&& visit)
{
    while (!text.empty()) {
        const auto end = text.find('\n');
        auto line = text.substr(0, end);
        // The last line needs no newline, and a trailing newline ends the loop without producing
        // an empty extra line.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        std::vector<std::string_view> fields;
        std::size_t at = 0;
        while (at < line.size()) {
            at = line.find_first_not_of(" \t\v\f\r", at);
            if (at == std::string_view::npos) break;
            auto stop = line.find_first_of(" \t\v\f\r", at);
            if (stop == std::string_view::npos) stop = line.size();
            fields.push_back(line.substr(at, stop - at));
            at = stop;
        }
        if (!visit(line, fields)) return;
    }
}

bool is_zone_without_country(std::string_view name)
{
    // Names without a slash, the Etc/ zones and the UTC aliases belong to no country, so the
    // search ends with none.
    return name.find('/') == std::string_view::npos || name.starts_with("Etc/") || name == "UTC" || name == "GMT"
        || name == "UCT" || name == "Universal" || name == "Zulu";
}

std::string read_text_file(std::string_view path)
{
    gchar* contents = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(std::string(path).c_str(), &contents, &length, nullptr)) return {};
    core::gobj::GStr owned(contents);
    if (!g_utf8_validate_len(contents, length, nullptr)) return {};
    return std::string(contents, length);
}

bool is_ascii_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

std::string zone_name(std::string_view identifier)
{
    // Example: ":/usr/share/zoneinfo/Europe/Paris" becomes "Europe/Paris"; a name that does not
    // start with a slash is returned as given.
    while (identifier.starts_with(':'))
        identifier.remove_prefix(1);
    if (identifier.starts_with(ZONEINFO_PREFIX)) return std::string(identifier.substr(ZONEINFO_PREFIX.size()));
    if (!identifier.starts_with('/')) return std::string(identifier);

    const std::string path_text(identifier);
    // Any other absolute path, such as a link to a zone file, is resolved with realpath. A path
    // that does not resolve, is not UTF-8 or lies outside the zoneinfo folder gives an empty name.
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path_text.c_str(), nullptr), &std::free);
    if (!resolved) return {};
    const std::string_view path(resolved.get());
    if (!g_utf8_validate_len(path.data(), path.size(), nullptr) || !path.starts_with(ZONEINFO_PREFIX)) return {};
    return std::string(path.substr(ZONEINFO_PREFIX.size()));
}

std::optional<Region> region_for_zone(std::string_view zone, std::string_view zone_table, std::string_view zone_source)
{
    std::string current(zone);
    for (int lookups = 1;; ++lookups) {
        if (is_zone_without_country(current)) return std::nullopt;

        bool listed = false;
        std::optional<Region> region;
        for_each_line_fields(zone_table, [&](std::string_view line, const std::vector<std::string_view>& fields) {
            // The first matching line decides even when its country code is unsupported; that zone
            // then yields none without following links.
            if (line.starts_with('#') || fields.size() < 3 || fields[2] != current) return true;
            listed = true;
            region = supported_region(fields[0]);
            return false;
        });
        if (listed) return region;

        std::optional<std::string> target;
        for_each_line_fields(zone_source, [&](std::string_view, const std::vector<std::string_view>& fields) {
            if (fields.size() < 3 || (fields[0] != "L" && fields[0] != "Link") || fields[2] != current) return true;
            target = std::string(fields[1]);
            return false;
        });
        // Stops after ten lookups, so a cycle of links cannot loop forever.
        if (!target || lookups == MAX_LOOKUPS) return std::nullopt;
        current = std::move(*target);
    }
}

std::optional<Region> region_from_locale(std::string_view name)
{
    // Example: "en_GB.UTF-8" drops ".UTF-8", skips "en" as the first piece and tries "GB"; "de"
    // alone yields none.
    name = name.substr(0, name.find_first_of(".@"));
    bool first = true;
    while (true) {
        const auto cut = name.find_first_of("_-");
        const auto piece = name.substr(0, cut);
        if (!first && piece.size() == 2 && is_ascii_letter(piece[0]) && is_ascii_letter(piece[1])) {
            const std::string code {g_ascii_toupper(piece[0]), g_ascii_toupper(piece[1])};
            if (auto region = supported_region(code)) return region;
        }
        first = false;
        if (cut == std::string_view::npos) return std::nullopt;
        name.remove_prefix(cut + 1);
    }
}

std::optional<Region> first_locale_region(std::span<const std::string> language_names)
{
    for (const auto& name : language_names)
        if (auto region = region_from_locale(name)) return region;
    return std::nullopt;
}

std::optional<Region> suggest_region(std::string_view zone, std::string_view zone_table, std::string_view zone_source,
    std::span<const std::string> language_names)
{
    if (auto region = region_for_zone(zone, zone_table, zone_source)) return region;
    return first_locale_region(language_names);
}

std::optional<Region> region_candidates(
    std::string_view time_zone_identifier, std::span<const std::string> language_names)
{
    const auto table = read_text_file(ZONE_TABLE_PATH);
    const auto source = read_text_file(ZONE_SOURCE_PATH);
    return suggest_region(zone_name(time_zone_identifier), table, source, language_names);
}

std::optional<Region> suggest_local_region()
{
    GTimeZone* zone = g_time_zone_new_local();
    const std::string identifier = g_time_zone_get_identifier(zone);
    g_time_zone_unref(zone);
    std::vector<std::string> names;
    // g_get_language_names gives a null-terminated list with the most preferred name first, and it
    // is copied here so region_candidates receives owned strings.
    for (const char* const* name = g_get_language_names(); name && *name; ++name)
        names.emplace_back(*name);
    return region_candidates(identifier, names);
}

} // namespace quendry::account::auth
