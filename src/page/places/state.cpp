/*
 * Folds each answer into the held PlacesView and derives the three canvas states from it.
 * merge_answer moves arrived sections over old ones and sets a flag for each failed section, so a
 * failed section keeps its earlier copy. The classify functions read the view, the loading flag
 * and the fetch status in a fixed priority. The order is: no view, whole-fetch failure, section
 * failure, then content. The ranked and history states also check for no tracking before content.
 */
#include "page/places/state.hpp"

#include "core/fatal.hpp"

namespace quendry::page::places {

namespace {

// A section that arrived replaces the held one; a failure keeps it.
template <typename T> bool take(std::optional<T>& held, Section<T>& arrived)
{
    // The arrived section is moved from, so each message can be taken only once.
    if (!arrived) return false;
    held = std::move(*arrived);
    return true;
}

bool no_tracking(const PlacesView& view)
{
    return view.statistics && view.statistics->stored_fix_count == 0;
}

} // namespace

bool merge_answer(std::optional<PlacesView>& view, PlacesMessage message)
{
    // With no earlier view, merging starts from empty sections, so a first answer fills whatever
    // arrived.
    PlacesView merged = view ? std::move(*view) : PlacesView {};
    bool ranked = take(merged.ranked, message.ranked);
    bool years = take(merged.years, message.years);
    bool statistics = take(merged.statistics, message.statistics);
    bool mine = take(merged.mine, message.mine);
    // Statistics has no failure flag. A failed statistics section keeps its old copy, which still
    // drives no_tracking.
    merged.ranked_failed = !ranked;
    merged.years_failed = !years;
    merged.mine_failed = !mine;
    view = std::move(merged);
    // Example: if only years arrives, this returns true while ranked_failed and mine_failed are
    // set.
    return ranked || years || statistics || mine;
}

RankedState classify_ranked(const std::optional<PlacesView>& view, bool loading, FetchStatus status)
{
    if (!view) return loading ? RankedState::Loading : RankedState::Idle;
    // A failure of the whole request outranks a section failure, even when earlier data is held.
    if (status == FetchStatus::Failed) return RankedState::Failed;
    if (view->ranked_failed) return RankedState::Unavailable;
    if (no_tracking(*view)) return RankedState::NoTracking;
    // After merge_answer, a clear ranked_failed means ranked was taken, so an absent section here
    // stops the program.
    if (!view->ranked) core::fatal("not unavailable implies present");
    if (!view->ranked->places.empty()) return view->ranked->truncated ? RankedState::ListTruncated : RankedState::List;
    return RankedState::NoPlaces;
}

HistoryState classify_history(const std::optional<PlacesView>& view, bool loading, FetchStatus status)
{
    if (!view) return loading ? HistoryState::Loading : HistoryState::Idle;
    if (status == FetchStatus::Failed) return HistoryState::Failed;
    if (view->years_failed) return HistoryState::Unavailable;
    if (no_tracking(*view)) return HistoryState::NoTracking;
    return HistoryState::Content;
}

NamedState classify_named(const std::optional<PlacesView>& view, bool loading, FetchStatus status)
{
    if (!view) return loading ? NamedState::Loading : NamedState::Idle;
    if (status == FetchStatus::Failed) return NamedState::Failed;
    if (view->mine_failed) return NamedState::Unavailable;
    // Same rule as the ranked check: a clear mine_failed after merging means the list was taken.
    if (!view->mine) core::fatal("not unavailable implies present");
    return view->mine->empty() ? NamedState::Empty : NamedState::List;
}

} // namespace quendry::page::places
