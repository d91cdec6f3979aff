// Fills the History canvas: the years chart and sentences, and one line per
// provider.
#pragma once

#include "page/places/state.hpp"
#include "window/places/view.hpp"

#include <cstdint>
#include <optional>

namespace quendry::window::places {

void render_history(const HistoryCanvas& canvas, page::places::HistoryState state,
    const std::optional<page::places::YearsSection>& years,
    const std::optional<page::places::StatisticsSection>& statistics, std::int64_t current_year);

} // namespace quendry::window::places
