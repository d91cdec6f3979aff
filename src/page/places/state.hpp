// The Places page's fetch state: the shared FetchSlot, fed section by
// section. A section that failed keeps the copy of an earlier answer with
// its failure flag set, so each canvas can say that it shows the last
// update; the answer fails as a whole only when every section failed.
#pragma once

#include "page/common/fetch_slot.hpp"
#include "page/places/request.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace quendry::page::places {

using common::FetchStatus;

struct PlacesView {
    std::optional<RankedSection> ranked {};
    std::optional<YearsSection> years {};
    std::optional<StatisticsSection> statistics {};
    std::optional<std::vector<NamedPlace>> mine {};
    bool ranked_failed = false;
    bool years_failed = false;
    bool mine_failed = false;
};

using PlacesState = common::FetchSlot<PlacesView>;

// Folds one current answer into the view; true unless every section failed.
bool merge_answer(std::optional<PlacesView>& view, PlacesMessage message);

enum class RankedState : std::uint8_t {
    List = 0,
    ListTruncated = 1,
    Idle = 2,
    Loading = 3,
    NoTracking = 4,
    NoPlaces = 5,
    Unavailable = 7,
    Failed = 8,
};

enum class HistoryState : std::uint8_t {
    Idle = 0,
    Loading = 1,
    NoTracking = 2,
    Content = 3,
    Unavailable = 4,
    Failed = 5
};

enum class NamedState : std::uint8_t { Idle = 0, Loading = 1, Empty = 2, List = 3, Unavailable = 4, Failed = 5 };

RankedState classify_ranked(const std::optional<PlacesView>& view, bool loading, FetchStatus status);
HistoryState classify_history(const std::optional<PlacesView>& view, bool loading, FetchStatus status);
NamedState classify_named(const std::optional<PlacesView>& view, bool loading, FetchStatus status);

} // namespace quendry::page::places
