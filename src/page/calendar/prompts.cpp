#include "page/calendar/prompts.hpp"

#include "page/calendar/agenda.hpp"

#include <array>
#include <chrono>
#include <cmath>
#include <format>
#include <limits>

namespace quendry::page::calendar {

namespace {

constexpr std::array<std::string_view, 2> FALLBACKS {
    "How busy is the rest of my week?", "Where could I make time to focus?"};

// Whole numbers without a fraction, halves with one decimal.
std::string hours_number(double hours)
{
    constexpr double eps = std::numeric_limits<double>::epsilon();
    if (std::abs(hours - std::round(hours)) < eps)
        return std::format("{}", static_cast<std::int64_t>(std::round(hours)));
    return std::format("{}", hours);
}

} // namespace

std::vector<PlacedEvent> placed_events(const Window& window, const HiddenSet& hidden)
{
    std::vector<PlacedEvent> placed;
    for (const auto& event : window.events) {
        if (!is_visible(hidden, event.calendar_key)) continue;
        if (auto day = event_day_key(event)) placed.emplace_back(std::move(*day), &event);
    }
    return placed;
}

std::optional<std::string> next_event_prompt(
    const std::vector<PlacedEvent>& placed, std::string_view today, core::UtcInstant now)
{
    const Event* next = nullptr;
    core::UtcInstant next_start {};
    for (const auto& [day, event] : placed) {
        if (day != today || event->all_day) continue;
        auto start = core::parse_rfc3339(event->start);
        if (!start || *start <= now) continue;
        if (!next || *start < next_start) {
            next = event;
            next_start = *start;
        }
    }
    if (!next) return std::nullopt;
    return std::format("My next event is “{}” at {}. What should I have ready?",
        next->title.empty() ? UNTITLED : std::string_view(next->title), format_local_time(next_start));
}

std::optional<std::string> today_load_prompt(const std::vector<PlacedEvent>& placed, std::string_view today)
{
    std::size_t n = 0;
    std::int64_t minutes = 0;
    for (const auto& [day, event] : placed) {
        if (day != today || event->all_day) continue;
        ++n;
        minutes += event->duration_minutes.value_or(0);
    }
    if (n == 0) {
        bool later = std::ranges::any_of(placed, [&](const PlacedEvent& p) { return p.first > today; });
        if (!later) return std::nullopt;
        return std::string("Nothing is on my calendar today. What could I use the time for?");
    }
    if (minutes < 1) minutes = 0;
    double hours = std::round(static_cast<double>(minutes) / 60.0 * 2.0) / 2.0;
    constexpr double eps = std::numeric_limits<double>::epsilon();
    if (hours < eps) return std::nullopt;
    auto unit = std::abs(hours - 1.0) < eps ? "hour" : "hours";
    return std::format("I have {} {} today, about {} {} booked. Where is the room to focus?", n,
        n == 1 ? "event" : "events", hours_number(hours), unit);
}

std::optional<std::string> fullest_day_prompt(const std::vector<PlacedEvent>& placed, std::string_view today)
{
    auto start = parse_iso_date(today);
    if (!start) return std::nullopt;
    std::optional<std::pair<std::chrono::sys_days, std::size_t>> fullest;
    for (int ahead = 1; ahead <= 7; ++ahead) {
        auto day = *start + std::chrono::days(ahead);
        auto text = std::format("{:%Y-%m-%d}", day);
        auto count = static_cast<std::size_t>(
            std::ranges::count_if(placed, [&](const PlacedEvent& p) { return p.first == text; }));
        if (count >= 2 && (!fullest || count > fullest->second)) fullest = std::pair {day, count};
    }
    if (!fullest) return std::nullopt;
    return std::format(
        "{:%A} is my fullest day coming up, with {} events. What could move?", fullest->first, fullest->second);
}

std::vector<common::Prompt> ask_prompts(
    AgendaView view, const Window& window, const HiddenSet& hidden, core::UtcInstant now)
{
    if (view != AgendaView::Events) return {};
    auto placed = placed_events(window, hidden);
    auto today = format_iso_date(now);
    std::vector<common::Prompt> candidates;
    for (auto text :
        {next_event_prompt(placed, today, now), today_load_prompt(placed, today), fullest_day_prompt(placed, today)}) {
        if (!text) continue;
        if (auto prompt = common::from_string(std::move(*text))) candidates.push_back(std::move(*prompt));
    }
    return common::pick_three(candidates, FALLBACKS);
}

} // namespace quendry::page::calendar
