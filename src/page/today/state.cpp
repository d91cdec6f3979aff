#include "page/today/state.hpp"

#include "page/today/texts.hpp"

namespace quendry::page::today {

std::uint64_t begin_fetch(TodayState& state)
{
    state.loading = true;
    state.status = state.has_data ? FetchStatus::Refreshing : FetchStatus::NotLoaded;
    ++state.generation;
    return state.request_counter->fetch_add(1) + 1;
}

bool apply_fetch_result(TodayState& state, TodayMessage message, const window::page_text::LocalDateTime& wall_now)
{
    if (message.request != state.request_counter->load()) return false;
    state.loading = false;
    TodayPayload payload = state.data ? std::move(*state.data) : TodayPayload {};
    std::optional<std::string> previous_metric;
    if (payload.lede) previous_metric = payload.lede->metric;

    if (message.series) payload.metric_entries = build_rhythm_entries(*message.series);
    if (message.profile) payload.profile = *message.profile;
    if (message.animal) payload.animal = message.animal->animal;
    if (!message.data) {
        payload.sources_failed = true;
    } else {
        payload.source_rows.clear();
        bool connected = false;
        for (const auto& row : message.data->sources) {
            connected = connected || row.connector.has_value();
            if (source_row_status(row) == 1) payload.source_rows.push_back({row.source, source_row_age(row, wall_now)});
        }
        payload.sources_failed = false;
        payload.connection = connected ? 2 : 1;
    }
    if (message.lede) payload.lede = std::move(*message.lede);
    std::optional<SeriesResponse> series;
    if (message.series) series = *message.series;
    payload.lede_series = select_pinned_series(series, payload.lede, previous_metric, std::move(payload.lede_series));
    split_payload_sections(payload, std::move(message.sections));

    state.data = std::move(payload);
    if (message.profile && message.series && message.animal) {
        state.has_data = true;
        state.status = FetchStatus::Loaded;
    } else {
        state.status = FetchStatus::Failed;
    }
    ++state.generation;
    return true;
}

void reset_state(TodayState& state)
{
    state.request_counter->fetch_add(1);
    state.data.reset();
    state.status = FetchStatus::NotLoaded;
    state.loading = false;
    state.has_data = false;
    ++state.generation;
}

} // namespace quendry::page::today
