/*
 * Turns the server's Shape into the Patterns section's words and chart: a title line, six rows, a
 * footer, the weekly chart and its accessible texts. patterns_model picks a phase from the fetch
 * status and the shape. It fills the content only when a shape with at least one active person is
 * held. Counts are added through add_counts, and the weekly mean is taken in double and clamped
 * back to uint64.
 */
#include "page/people/patterns.hpp"

#include "graphics/charts/summary.hpp"
#include "page/calendar/agenda.hpp"
#include "page/people/counts.hpp"

#include <chrono>
#include <cmath>
#include <format>
#include <limits>

namespace quendry::page::people {

using common::FetchStatus;

namespace {

std::uint64_t week_total(const WeekPoint& week)
{
    return add_counts(week.sent, week.received);
}

std::vector<std::string> week_labels(const std::vector<WeekPoint>& weeks)
{
    std::vector<std::string> labels;
    labels.reserve(weeks.size());
    for (const auto& week : weeks)
        labels.push_back(week.week_start);
    return labels;
}

} // namespace

std::string patterns_title_line(const Shape& shape)
{
    // Every exchange counts once, whatever its direction: sent + received + undirected.
    auto exchanges
        = add_counts(add_counts(shape.reciprocity.sent, shape.reciprocity.received), shape.reciprocity.undirected);
    auto people = shape.breadth.people_active;
    auto head = std::format("{} dated {} with {} {}", exchanges, exchanges == 1 ? "exchange" : "exchanges", people,
        people == 1 ? "person" : "people");
    auto start = calendar::parse_iso_date(shape.window.start);
    auto end = calendar::parse_iso_date(shape.window.end);
    // If either window date does not parse, the day span is dropped and the head alone ends the
    // sentence.
    if (!start || !end) return head + ".";
    // The span includes both ends: a window starting and ending on the same day gives 1, and one
    // ending six days after its start gives 7.
    auto days = (*end - *start).count() + 1;
    return std::format("{} over the last {} days.", head, days);
}

// For example, 45 gives "45 min", 135 gives "2 h 15 min" and 120 gives "2 h".
std::string reply_time_text(bool has_median, std::int64_t minutes, std::uint64_t people)
{
    if (!has_median) return "not enough replies to time";
    if (minutes < 60) return std::format("{} min across {} people", minutes, people);
    auto hours = minutes / 60;
    auto rest = minutes % 60;
    if (rest != 0) return std::format("{} h {} min across {} people", hours, rest, people);
    return std::format("{} h across {} people", hours, people);
}

std::array<Row, 6> patterns_rows(const Shape& shape)
{
    const auto& r = shape.reciprocity;
    std::string timing = "Not enough replies to time yet.";
    // With no latency block the default line stays; with one, each side without a median reads
    // "not enough replies to time".
    if (const auto& latency = shape.latency) {
        timing = "you "
            + reply_time_text(
                latency->me_p50_minutes.has_value(), latency->me_p50_minutes.value_or(0), latency->me_people)
            + " · them "
            + reply_time_text(
                latency->them_p50_minutes.has_value(), latency->them_p50_minutes.value_or(0), latency->them_people);
    }
    std::string most = "Nobody yet.";
    // Only the first entry of top_shares is worded, in the server's order.
    if (!shape.top_shares.empty()) {
        const auto& top = shape.top_shares.front();
        most = std::format("{} · {} days · {} messages", top.name, top.days, top.messages);
    }
    const auto& others = shape.others_fold;
    return {{
        {"Reciprocity", std::format("{} sent · {} received · {} with no direction", r.sent, r.received, r.undirected)},
        {"Who opens", std::format("{} you · {} them", shape.initiation.by_me, shape.initiation.by_them)},
        {"Reply timing", timing},
        {"Breadth",
            std::format("{} people · {} in the window before", shape.breadth.people_active,
                shape.breadth.people_active_previous_window)},
        {"Most held", most},
        {"Everyone else",
            std::format("{} people · {} days · {} messages", others.people, others.days, others.messages)},
    }};
}

std::string portfolio_line(const std::optional<Portfolio>& portfolio)
{
    if (!portfolio) return "You have not told us the kinds.";
    return std::format("{} labelled · {} unlabelled", portfolio->labelled_active, portfolio->unlabelled_active);
}

graphics::charts::ChartTexts weekly_exchange_texts(const std::vector<WeekPoint>& weeks)
{
    std::optional<std::uint64_t> latest;
    std::optional<std::uint64_t> typical;
    if (!weeks.empty()) {
        // Summed as a float: a sum of server counts must not wrap.
        double sum = 0;
        for (const auto& week : weeks)
            sum += static_cast<double>(week_total(week));
        latest = week_total(weeks.back());
        // Totals 3 and 4 give sum 7 and mean 3.5, rounded to 4; latest is the last week's total,
        // 4.
        auto mean = std::round(sum / static_cast<double>(weeks.size()));
        constexpr auto top = static_cast<double>(std::numeric_limits<std::uint64_t>::max());
        // A mean at or above the largest uint64 as a double is clamped, so the cast always stays
        // in range.
        typical = mean >= top ? std::numeric_limits<std::uint64_t>::max() : static_cast<std::uint64_t>(mean);
    }
    return graphics::charts::summary_texts_for_counts("Weekly exchange", week_labels(weeks), latest, typical);
}

graphics::charts::ChartTexts weekly_exchange_summary(const Shape& shape)
{
    return weekly_exchange_texts(shape.trend);
}

graphics::charts::ChartModel weekly_exchange_model(const std::vector<WeekPoint>& weeks)
{
    graphics::charts::ChartModel model {.name = "Weekly exchange", .days = week_labels(weeks)};
    for (const auto& week : weeks)
        model.values.emplace_back(static_cast<double>(week_total(week)));
    return model;
}

PatternsModel patterns_model(FetchStatus status, const std::optional<Shape>& shape)
{
    PatternsModel model;
    // NotLoaded waits whatever is held. A refresh over a shape with active people shows Content,
    // and a failure with no shape shows Empty.
    if (status == FetchStatus::NotLoaded) {
        model.phase = PatternsPhase::Waiting;
    } else if (!shape || shape->breadth.people_active == 0) {
        model.phase = PatternsPhase::Empty;
    } else {
        model.phase = PatternsPhase::Content;
    }
    if (status == FetchStatus::Failed) model.banner = "Couldn't refresh — try Refresh above.";
    // Six blank rows hold the place of the six that patterns_rows gives.
    if (model.phase == PatternsPhase::Waiting) model.rows.assign(6, Row {});
    if (model.phase != PatternsPhase::Content) return model;

    model.title = patterns_title_line(*shape);
    model.chart = weekly_exchange_model(shape->trend);
    model.chart_texts = weekly_exchange_summary(*shape);
    // The caption reuses the chart's accessible description.
    model.caption = model.chart_texts.description;
    auto rows = patterns_rows(*shape);
    model.rows.assign(rows.begin(), rows.end());
    model.footer = portfolio_line(shape->portfolio);
    return model;
}

} // namespace quendry::page::people
