/*
 * Folds fetched answers into what the Understory page keeps between fetches, and derives what its
 * findings section shows. merge_twin_answer moves each arrived section over the held TwinPage and
 * sets every failed flag from the latest answer. Memories are split into current and earlier by
 * partition_items. merge_findings replaces the findings on success and otherwise only marks them
 * failed. findings_view_state and findings_summary read the held FindingsData without changing it.
 */
#include "page/understory/state.hpp"

namespace quendry::page::understory {

namespace {

// A section that arrived replaces the held value (the story is held as an
// optional one); a failure keeps it.
template <typename Held, typename T> bool take(Held& held, Section<T>& arrived, bool& failed)
{
    // The flag always reflects the latest answer, even while an older value is still held.
    failed = !arrived;
    if (!arrived) return false;
    held = std::move(*arrived);
    return true;
}

} // namespace

Partitioned partition_items(std::vector<MemoryFact> memories)
{
    Partitioned out;
    for (auto& memory : memories) {
        if (!memory.superseded_by && !memory.ended_at) {
            out.current.push_back(std::move(memory));
        } else {
            out.earlier.push_back(std::move(memory));
        }
    }
    return out;
}

bool merge_twin_answer(std::optional<TwinPage>& page, UnderstoryMessage message)
{
    auto& answer = message.answer;
    // The first answer starts from an empty page; later ones move the held page in, so failed
    // sections keep their old values.
    TwinPage merged = page ? std::move(*page) : TwinPage {};
    bool animal = take(merged.animal, answer.animal, merged.animal_failed);
    bool story = take(merged.story, answer.story, merged.story_failed);
    bool place = take(merged.place, answer.place, merged.place_failed);
    bool readings = take(merged.readings, answer.readings, merged.readings_failed);
    bool memories = !!answer.memories;
    merged.memories_failed = !memories;
    if (memories) {
        auto split = partition_items(std::move(*answer.memories));
        merged.current_memories = std::move(split.current);
        merged.earlier_memories = std::move(split.earlier);
    }
    // The days follow the same keep-on-failure rule but are left out of the return value.
    merged.days_failed = !answer.ledger;
    if (answer.ledger) {
        merged.days = std::move(answer.ledger->entries);
        merged.started_on = std::move(answer.ledger->started_on);
    }
    page = std::move(merged);
    // For example, an answer where only the ledger arrived updates the days but returns false.
    return animal || story || memories || readings || place;
}

bool merge_findings(std::optional<FindingsData>& data, FindingsMessage message)
{
    if (!message.outcome) {
        // A failure before any answer creates empty data marked failed, so the view shows Failed
        // with nothing held.
        if (!data) data.emplace();
        data->failed = true;
        return true;
    }
    data = FindingsData {std::move(*message.outcome), false};
    return true;
}

FindingsView findings_view_state(const std::optional<FindingsData>& data)
{
    if (!data) return {};
    if (data->failed) return {FindingsViewKind::Failed, data->response};
    if (!data->response) return {};
    if (!data->response->findings.empty()) return {FindingsViewKind::Findings, data->response};
    // Nothing is shown for a successful answer without findings, even if it lists gathering
    // entries.
    return {FindingsViewKind::Nothing, std::nullopt};
}

FindingsSummary findings_summary(const std::optional<FindingsData>& data)
{
    FindingsSummary summary;
    if (!data || !data->response) return summary;
    if (!data->response->findings.empty()) summary.first_headline = data->response->findings.front().headline;
    summary.gathering = data->response->gathering.size();
    return summary;
}

} // namespace quendry::page::understory
