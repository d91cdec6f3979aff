/*
 * Builds the People directory's display model from a fetched DirectoryPage and the sources
 * overview. The model carries a banner, a totals line, an ordering caption, an origin line, and
 * list rows with their ids. directory_model picks one of four layouts: the empty-history state,
 * person rows plus a limit hint, a single message row, or blank rows before anything has loaded.
 */
#include "page/people/directory.hpp"

#include "page/people/linking.hpp"

#include <algorithm>
#include <format>

namespace quendry::page::people {

using common::FetchStatus;

std::string exchange_summary(const DirectoryCard& card)
{
    // Zero exchanges replace bond and momentum altogether; one exchange reads "1 exchange".
    if (card.interaction_count == 0) return "No recorded exchanges.";
    return std::format("{} · {} · {} {}", card.bond, card.momentum, card.interaction_count,
        card.interaction_count == 1 ? "exchange" : "exchanges");
}

std::optional<std::string> directory_limit_hint(const DirectoryPage& page)
{
    // A next cursor means the server holds more results. The hint counts only the people on this
    // page.
    if (!page.next_cursor) return std::nullopt;
    return std::format("Showing the first {}. Narrow the name to see more.", page.people.size());
}

std::optional<std::string> directory_totals_line(const std::optional<DirectoryTotals>& totals)
{
    if (!totals) return std::nullopt;
    return std::format("{} people · {} with recorded exchanges", totals->corpus, totals->with_history);
}

std::string linking_summary(const std::optional<SourcesOverview>& overview)
{
    if (!overview) return "Loading…";
    if (!overview->ready) return "Not available right now.";
    // A source vouches when it accounts for at least one person. The unresolved count comes from
    // total_waiting.
    auto vouching = std::ranges::count_if(overview->sources, [](const auto& source) { return source.people > 0; });
    return std::format("{} sources vouch · {} unresolved", vouching, total_waiting(*overview));
}

std::string ranking_caption(const DirectoryPage& page)
{
    return page.lifetime_ordering ? "Ranked by lifetime activity, not scoped to the current filter."
                                  : "Ranked by lifetime activity.";
}

DirectoryModel directory_model(FetchStatus status, const std::optional<DirectoryPage>& page,
    const std::optional<SourcesOverview>& overview, std::uint32_t limit)
{
    DirectoryModel model;
    // empty needs a page, a fetch that did not fail, and no history at all. It is false while
    // nothing has loaded.
    model.empty = page && status != FetchStatus::Failed && !page->has_any_history;
    if (status == FetchStatus::Failed) {
        model.banner = page ? "Showing your last search. Couldn't refresh — try Refresh above."
                            : "Couldn't refresh — try Refresh above.";
    }
    if (page) {
        // Missing totals become an empty line rather than an absent one.
        model.totals = directory_totals_line(page->totals).value_or("");
        model.ordering = ranking_caption(*page);
    }
    model.origin = linking_summary(overview);
    // The empty state returns before any row is built, with keep_rows set and rows and ids left
    // empty.
    if (model.empty) {
        model.keep_rows = true;
        return model;
    }

    if (page && !page->people.empty()) {
        for (const auto& card : page->people) {
            // Person rows carry true and message rows false. Ids are pushed only for person rows,
            // so they line up with the leading rows and the trailing hint has none.
            model.rows.push_back({{card.name, exchange_summary(card)}, true});
            model.ids.push_back(card.id);
        }
        if (auto hint = directory_limit_hint(*page)) model.rows.push_back({{*hint}, false});
    } else if (page) {
        model.rows.push_back(
            {{page->has_any_history ? "No one matches that name." : "No one is in your directory yet."}, false});
    } else if (status == FetchStatus::NotLoaded) {
        // With no page and nothing loaded, limit blank rows are shown, and at least one even when
        // limit is zero. A failed fetch with no page gets no rows, only the banner.
        model.rows.assign(std::max<std::uint32_t>(limit, 1), DirectoryRow {});
    }
    return model;
}

} // namespace quendry::page::people
