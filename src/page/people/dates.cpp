/*
 * Formats ISO dates and server words for the People page. Dates are parsed with
 * calendar::parse_iso_date and written with month names from a fixed English table. A text that
 * does not parse comes back unchanged.
 */
#include "page/people/dates.hpp"

#include "core/text.hpp"
#include "page/calendar/agenda.hpp"

#include <array>
#include <chrono>
#include <format>

namespace quendry::page::people {

namespace {

constexpr std::array<std::string_view, 12> MONTHS {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string_view month_name(const std::chrono::year_month_day& date)
{
    // A parsed date's month converts to 1 through 12, so subtracting one indexes the twelve-entry
    // table.
    return MONTHS[static_cast<unsigned>(date.month()) - 1];
}

} // namespace

std::string format_iso_date(std::string_view text)
{
    auto head = text;
    // Only cut where a character starts: a cut inside one would parse a
    // text that is not the date the server wrote.
    if (text.size() > 10 && (static_cast<unsigned char>(text[10]) & 0xC0) != 0x80) head = text.substr(0, 10);
    // A text of ten characters or fewer, or one whose eleventh byte continues a character, is
    // parsed whole.
    auto day = calendar::parse_iso_date(head);
    if (!day) return std::string(text);
    std::chrono::year_month_day date(*day);
    return std::format("{} {} {}", static_cast<unsigned>(date.day()), month_name(date), static_cast<int>(date.year()));
}

std::string month_year(std::string_view text)
{
    // Unlike format_iso_date, nothing is cut here, so a full timestamp fails to parse and comes
    // back as written.
    auto day = calendar::parse_iso_date(text);
    if (!day) return std::string(text);
    std::chrono::year_month_day date(*day);
    return std::format("{} {}", month_name(date), static_cast<int>(date.year()));
}

std::string capitalize_first(std::string_view text)
{
    std::string spaced(text);
    for (auto& c : spaced) {
        if (c == '_' || c == '-') c = ' ';
    }
    // Underscores and hyphens are already spaces by this point, so only the first letter changes
    // case.
    return core::capitalize_first(spaced);
}

} // namespace quendry::page::people
