// The person subpage in words: the summary line, the "How you exchange"
// rows and chart from the rhythm, the recorded facts, the evidence blocks
// and the footer, from the person's card and rhythm as they stand.
#pragma once

#include "graphics/charts/model.hpp"
#include "page/common/fetch_status.hpp"
#include "page/people/records.hpp"
#include "page/people/row.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quendry::page::people {

std::string person_summary_line(const PersonCard& card);

std::string reply_timing_text(const std::optional<std::int64_t>& minutes, std::uint64_t count, const LatencySpan& span);
std::string my_reply_text(const std::optional<PersonLatency>& latency);
std::string their_reply_text(const std::optional<PersonLatency>& latency);
std::string span_text(const LatencySpan& span);
graphics::charts::ChartTexts rhythm_exchange_summary(const RhythmWindow& rhythm);
std::vector<Row> rhythm_rows(const RhythmWindow& rhythm);

struct PersonModel {
    std::optional<std::string> banner {};
    std::string title {};
    std::vector<Row> exchange {};
    // None: the chart is cleared.
    std::optional<graphics::charts::ChartModel> chart {};
    graphics::charts::ChartTexts chart_texts {};
    std::string caption {};
    std::vector<Row> recorded {};
    std::vector<Row> evidence {};
    std::string footer {};
};

PersonModel person_model(common::FetchStatus card_status, const std::optional<PersonCard>& card,
    common::FetchStatus rhythm_status, const std::optional<RhythmWindow>& rhythm);

} // namespace quendry::page::people
