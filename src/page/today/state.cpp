#include "page/today/state.hpp"

#include "page/today/texts.hpp"

namespace quendry::page::today {

bool merge_answer(std::optional<TodayPayload>& data, TodayMessage message, const common::LocalDateTime& wall_now)
{
    TodayPayload payload = data ? std::move(*data) : TodayPayload {};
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
            if (source_row_status(row) == SourceStatus::NeedsAttention)
                payload.source_rows.push_back({row.source, source_row_age(row, wall_now)});
        }
        payload.sources_failed = false;
        payload.connection = connected ? Connection::Connected : Connection::NoneConnected;
    }
    if (message.lede) payload.lede = std::move(*message.lede);
    std::optional<SeriesResponse> series;
    if (message.series) series = *message.series;
    payload.lede_series = select_pinned_series(series, payload.lede, previous_metric, std::move(payload.lede_series));
    split_payload_sections(payload, std::move(message.sections));

    data = std::move(payload);
    return message.profile && message.series && message.animal;
}

} // namespace quendry::page::today
