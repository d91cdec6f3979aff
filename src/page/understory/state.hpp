// What the Understory page keeps between fetches. The twin answer is folded
// in section by section: a section that arrived replaces what is held, one
// that failed keeps the older value and says so with its flag. The findings
// keep their last good answer and whether the latest outcome failed; a
// refresh changes neither until its outcome arrives.
#pragma once

#include "page/common/fetch_slot.hpp"
#include "page/understory/request.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quendry::page::understory {

using common::FetchStatus;

struct TwinPage {
    std::vector<MemoryFact> current_memories {};
    std::vector<MemoryFact> earlier_memories {};
    std::vector<LedgerDay> days {};
    std::optional<AnimalState> animal {};
    std::optional<StoryOut> story {};
    std::optional<Place> place {};
    std::optional<std::string> started_on {};
    Readings readings {};
    bool animal_failed = false;
    bool story_failed = false;
    bool memories_failed = false;
    bool readings_failed = false;
    bool place_failed = false;
    bool days_failed = false;
};

// Status: NotLoaded until a fetch delivered, Refreshing while one runs over
// data shown, Failed when the last fetch delivered none of the animal,
// story, memories, readings and place (the days do not count).
using TwinState = common::FetchSlot<TwinPage>;

struct Partitioned {
    std::vector<MemoryFact> current;
    std::vector<MemoryFact> earlier;
};

// Current: neither replaced nor ended. Both keep the server's order.
Partitioned partition_items(std::vector<MemoryFact> memories);

// Folds one current answer into the page; true when at least one of the
// animal, story, memories, readings and place sections arrived.
bool merge_twin_answer(std::optional<TwinPage>& page, UnderstoryMessage message);

struct FindingsData {
    std::optional<FindingsResponse> response {};
    bool failed = false;
};

using FindingsState = common::FetchSlot<FindingsData>;

// A failure keeps the held answer and marks it; a success replaces it.
// Always true: the slot's own status is not what the section shows.
bool merge_findings(std::optional<FindingsData>& data, FindingsMessage message);

enum class FindingsViewKind : std::uint8_t { NotLoaded, Findings, Nothing, Failed };

struct FindingsView {
    FindingsViewKind kind = FindingsViewKind::NotLoaded;
    // Copies of the held answer's lists: for Findings, and for Failed when
    // an answer is held.
    std::optional<FindingsResponse> held {};
};

FindingsView findings_view_state(const std::optional<FindingsData>& data);

// What the twin view and its prompts use of the findings: the first held
// finding's headline and the number of gathering connections held.
struct FindingsSummary {
    std::optional<std::string> first_headline {};
    std::size_t gathering = 0;
};

FindingsSummary findings_summary(const std::optional<FindingsData>& data);

} // namespace quendry::page::understory
