// The Patterns section in words: the sentence that sums up the period, the
// weekly chart, the six rows on the shape of the exchanges and the footer.
// Every figure is the server's; this only words them.
#pragma once

#include "graphics/charts/model.hpp"
#include "page/common/fetch_status.hpp"
#include "page/people/records.hpp"
#include "page/people/row.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quendry::page::people {

std::string patterns_title_line(const Shape& shape);
std::array<Row, 6> patterns_rows(const Shape& shape);
std::string reply_time_text(bool has_median, std::int64_t minutes, std::uint64_t people);
std::string portfolio_line(const std::optional<Portfolio>& portfolio);
graphics::charts::ChartTexts weekly_exchange_summary(const Shape& shape);

// The weekly chart of a trend: sent + received per week, in the server's
// order, labelled by each week's start.
graphics::charts::ChartModel weekly_exchange_model(const std::vector<WeekPoint>& weeks);
// Its accessible texts: the latest week and the mean week, rounded.
graphics::charts::ChartTexts weekly_exchange_texts(const std::vector<WeekPoint>& weeks);

enum class PatternsPhase : std::uint8_t { Waiting, Empty, Content };

struct PatternsModel {
    PatternsPhase phase = PatternsPhase::Waiting;
    std::optional<std::string> banner {};
    std::string title {};
    std::string caption {};
    // None: the chart is cleared.
    std::optional<graphics::charts::ChartModel> chart {};
    graphics::charts::ChartTexts chart_texts {};
    std::vector<Row> rows {};
    std::string footer {};
};

PatternsModel patterns_model(common::FetchStatus status, const std::optional<Shape>& shape);

} // namespace quendry::page::people
