#include "page/understory/texts.hpp"

#include "core/rfc3339.hpp"
#include "page/calendar/agenda.hpp"
#include "page/common/page_text.hpp"

#include <chrono>
#include <format>

namespace quendry::page::understory {

namespace {

using common::LocalDateTime;

std::string long_date(std::chrono::year_month_day date)
{
    return std::format("{:%B} {}, {}", date.month(), static_cast<unsigned>(date.day()), static_cast<int>(date.year()));
}

std::string long_date(const LocalDateTime& time)
{
    return long_date(std::chrono::year_month_day(std::chrono::year(time.year),
        std::chrono::month(static_cast<unsigned>(time.month)), std::chrono::day(static_cast<unsigned>(time.day))));
}

// An RFC 3339 timestamp's date as written, that is in its own offset.
std::optional<std::chrono::year_month_day> own_offset_date(std::string_view text)
{
    if (!core::parse_rfc3339(text)) return std::nullopt;
    auto day = calendar::parse_iso_date(text.substr(0, 10));
    if (!day) return std::nullopt;
    return std::chrono::year_month_day(*day);
}

std::optional<LocalDateTime> local_or_naive(std::string_view text)
{
    if (auto local = common::parse_rfc3339_local(text)) return local;
    return common::parse_naive_timestamp(text);
}

} // namespace

std::string format_day_heading(std::string_view date)
{
    auto day = calendar::parse_iso_date(date);
    if (!day) return std::string(date);
    std::chrono::year_month_day ymd(*day);
    return std::format("{:%A}, {}", *day, long_date(ymd));
}

std::string day_row_detail(std::string_view name, std::string_view state, bool settled)
{
    auto detail = common::join_with_dot(name, state);
    if (!settled) detail = common::join_with_dot(detail, "so far today");
    return detail;
}

bool latest_days_note_due(const TwinPage& page)
{
    if (page.days.size() != LATEST_DAYS || !page.started_on) return false;
    // Byte order, as the dates are compared as texts.
    return std::string_view(*page.started_on) < std::string_view(page.days[LATEST_DAYS - 1].date);
}

std::optional<std::string> updated_on_text(const std::optional<std::string>& updated_at)
{
    if (!updated_at) return std::nullopt;
    if (auto date = own_offset_date(*updated_at)) return std::format("Updated on {}.", long_date(*date));
    if (auto naive = common::parse_naive_timestamp(*updated_at))
        return std::format("Updated on {}.", long_date(*naive));
    return std::nullopt;
}

std::string recorded_on_text(const std::optional<std::string>& recorded_on)
{
    if (recorded_on) {
        if (auto date = own_offset_date(*recorded_on)) return std::format("Recorded on {}.", long_date(*date));
    }
    return "Recorded, but not when.";
}

std::string earlier_memory_detail(const MemoryFact& memory)
{
    if (memory.ended_at) {
        if (auto ended = local_or_naive(*memory.ended_at)) return std::format("Ended on {}", long_date(*ended));
    }
    return "Replaced";
}

std::optional<std::string> memory_local_date(std::string_view ts)
{
    auto local = local_or_naive(ts);
    if (!local) return std::nullopt;
    return std::format("{:04}-{:02}-{:02}", local->year, local->month, local->day);
}

std::string join_texts(const std::vector<std::string>& parts, std::string_view separator)
{
    std::string out;
    for (const auto& part : parts) {
        if (!out.empty()) out += separator;
        out += part;
    }
    return out;
}

std::string reading_value_text(double value)
{
    return std::format("{:.0f}", value);
}

} // namespace quendry::page::understory
