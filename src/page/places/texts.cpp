/*
 * Formats the Places page's wording. This covers plural counts, durations, dates cut from
 * timestamp text, place names and subtitles, detail facts, notices and search matching. Every date
 * formatter relies on leading_date, which reads only a YYYY-MM-DD prefix, and falls back to the
 * raw timestamp when that prefix does not parse. Provider keys become labels through
 * sources::provider_label. Search lowers both the name and the query with GLib after repairing
 * invalid UTF-8.
 */
#include "page/places/texts.hpp"

#include "core/trim.hpp"
#include "page/common/month.hpp"
#include "page/sources/catalog.hpp"

#include <glib.h>

#include <chrono>
#include <cstdlib>
#include <format>
#include <memory>
#include <optional>

namespace quendry::page::places {

namespace {

std::string counted(std::uint64_t n, std::string_view word)
{
    // Only exactly one takes the singular: 0 visits, 1 visit, 2 visits.
    return std::format("{} {}{}", n, word, n == 1 ? "" : "s");
}

// The leading date of a timestamp: its first ten bytes when more follows on
// a character boundary, else the whole text.
std::optional<std::chrono::year_month_day> leading_date(std::string_view timestamp)
{
    std::string_view part = timestamp;
    // The byte at index 10 must not be a UTF-8 continuation byte, so the cut never splits a
    // character. Otherwise the whole text is kept and then fails the length check.
    if (timestamp.size() > 10 && (static_cast<unsigned char>(timestamp[10]) & 0xC0) != 0x80)
        part = timestamp.substr(0, 10);
    // Only the exact YYYY-MM-DD shape passes. A text of ten bytes or fewer is checked whole.
    if (part.size() != 10 || part[4] != '-' || part[7] != '-') return std::nullopt;
    auto digits = [&](std::size_t from, std::size_t count) -> std::optional<int> {
        int value = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            if (part[i] < '0' || part[i] > '9') return std::nullopt;
            value = value * 10 + (part[i] - '0');
        }
        return value;
    };
    auto y = digits(0, 4);
    auto m = digits(5, 2);
    auto d = digits(8, 2);
    if (!y || !m || !d) return std::nullopt;
    std::chrono::year_month_day date {std::chrono::year(*y), std::chrono::month(static_cast<unsigned>(*m)),
        std::chrono::day(static_cast<unsigned>(*d))};
    // ok() rejects a month outside 1 to 12 and a day beyond the month's length, such as day 31 in
    // a 30-day month.
    if (!date.ok()) return std::nullopt;
    return date;
}

std::string lower(std::string_view text)
{
    // The length is passed, so the view need not be NUL-terminated. make_valid replaces invalid
    // sequences before strdown, and both buffers are freed by g_free.
    std::unique_ptr<gchar, decltype(&g_free)> valid(g_utf8_make_valid(text.data(), std::ssize(text)), g_free);
    std::unique_ptr<gchar, decltype(&g_free)> lowered(g_utf8_strdown(valid.get(), -1), g_free);
    return lowered.get();
}

} // namespace

std::string visits_count_text(std::uint64_t n)
{
    return counted(n, "visit");
}

std::string days_count_text(std::uint64_t n)
{
    return counted(n, "day");
}

std::string sources_count_text(std::uint64_t n)
{
    return counted(n, "source");
}

std::string visits_text(bool present, std::uint64_t n)
{
    if (!present) return "not yet observed";
    return counted(n, "visit") + " recorded";
}

std::string time_here_text(std::uint64_t minutes)
{
    // Under an hour shows minutes. From 60 minutes on, whole hours are shown, truncated, so 119
    // minutes gives "1 h".
    if (minutes < 60) return std::format("{} min", minutes);
    return std::format("{} h", minutes / 60);
}

std::string last_seen_text(std::string_view timestamp)
{
    auto date = leading_date(timestamp);
    if (!date) return std::string(timestamp);
    // Month names are cut to their first three bytes.
    return std::format("{} {} {}", static_cast<unsigned>(date->day()), common::month_name(date->month()).substr(0, 3),
        static_cast<int>(date->year()));
}

std::string short_date_text(std::string_view timestamp)
{
    auto date = leading_date(timestamp);
    if (!date) return std::string(timestamp);
    return std::format("{} {}", static_cast<unsigned>(date->day()), common::month_name(date->month()).substr(0, 3));
}

std::string month_year_text(std::string_view timestamp)
{
    auto date = leading_date(timestamp);
    if (!date) return std::string(timestamp);
    return std::format("{} {}", common::month_name(date->month()), static_cast<int>(date->year()));
}

std::string place_display_name(const RankedPlace& place)
{
    // A label is shown only when named is also set. A label on an unnamed place is ignored.
    if (place.named && place.label) return *place.label;
    if (place.address_pending) return "Still looking up a name";
    return "Not named yet";
}

std::string name_source_text(std::string_view name_source)
{
    if (name_source == "user") return "your own name";
    if (name_source == "geocoder") return "named by a geocoder";
    // An empty source gives empty text, which ranked_place_subtitle relies on to skip the
    // separator before its first part.
    if (name_source.empty()) return {};
    return "named by " + sources::provider_label(name_source);
}

PlaceDetail detail_facts(const RankedPlace& place)
{
    PlaceDetail detail;
    detail.title = place_display_name(place);
    std::string sources;
    for (const auto& provider : place.providers) {
        if (!sources.empty()) sources += ", ";
        sources += sources::provider_label(provider);
    }
    detail.facts = {{"Visits", visits_count_text(place.visits)}, {"Time here", time_here_text(place.total_minutes)},
        {"Days here", days_count_text(place.day_count)}, {"Last seen", last_seen_text(place.last_seen)},
        {"Sources", std::move(sources)}};
    // Name origin and category are listed only for places that display their own label.
    if (place.named && place.label) {
        detail.facts.push_back({"Where the name came from", name_source_text(place.name_source)});
        if (place.category && !place.category->empty()) detail.facts.push_back({"Category", *place.category});
    }
    detail.note = std::format("These counts cover the last ninety days. {}", NOT_ON_A_MAP);
    return detail;
}

std::string ranked_place_subtitle(const RankedPlace& place)
{
    std::string line = name_source_text(place.name_source);
    // Parts are joined with a middle dot. The separator goes in only after existing text, so an
    // empty name source leaves no leading dot.
    for (const auto& part : {visits_count_text(place.visits), time_here_text(place.total_minutes),
             sources_count_text(place.providers.size()), "last seen " + last_seen_text(place.last_seen),
             days_count_text(place.day_count)}) {
        if (!line.empty()) line += " · ";
        line += part;
    }
    return line;
}

std::string ranked_window_text(const RankedSection& section)
{
    return std::format("Ninety days, ending today. {} recorded from {} fixes.", counted(section.total_places, "place"),
        section.fix_count);
}

NamingCounts naming_counts(std::span<const RankedPlace> places)
{
    NamingCounts counts;
    for (const auto& place : places) {
        // These tests can overlap. For example, a place with source "user" but named unset counts
        // in both by_person and not_named.
        if (place.name_source == "user") ++counts.by_person;
        if (place.named && place.name_source != "user") ++counts.other_way;
        if (!place.named) ++counts.not_named;
    }
    return counts;
}

std::string category_text(std::string_view category)
{
    return category.empty() ? std::string("no category") : std::string(category);
}

std::string named_place_subtitle(const NamedPlace& place)
{
    // An absent visits_count reads "not yet observed", while a present zero reads "0 visits
    // recorded".
    return std::format("{} · {}", category_text(place.category),
        visits_text(place.visits_count.has_value(), place.visits_count.value_or(0)));
}

std::string provider_stat_text(bool present, std::uint64_t value, std::string_view unit)
{
    if (present) return std::format("{} {}", value, unit);
    return std::format("{} not stated", unit);
}

std::string unavailable_notice(bool earlier_data_shown)
{
    if (earlier_data_shown) return "Showing your last update. Not available right now.";
    return "Not available right now.";
}

std::uint8_t icon_kind(const std::optional<std::string>& icon)
{
    static constexpr std::array<std::string_view, 9> keys {
        "mappin", "house", "briefcase", "dumbbell", "fork", "cart", "heart", "book", "star"};
    // An absent icon, or one not among the keys, gives 0, the same as "mappin".
    if (!icon) return 0;
    for (std::uint8_t kind = 0; kind < keys.size(); ++kind) {
        if (keys[kind] == *icon) return kind;
    }
    return 0;
}

bool name_matches_query(const RankedPlace& place, std::string_view query)
{
    auto trimmed = core::trim_unicode(query);
    // A blank or whitespace-only query matches every place.
    if (trimmed.empty()) return true;
    // Matching runs on the displayed name, so unnamed places match their placeholder wording.
    return lower(place_display_name(place)).contains(lower(trimmed));
}

std::string shown_count_text(std::uint64_t shown, std::uint64_t total)
{
    // The plural follows total, not shown, as in "1 of 2 places".
    return std::format("{} of {} place{}", shown, total, total == 1 ? "" : "s");
}

} // namespace quendry::page::places
