/*
 * Words the Linking section from the linking fetch's status and overview: which stack page shows,
 * a banner when a refresh failed over held data, one row per source and a footer. total_waiting
 * sums each source's waiting count through add_counts.
 */
#include "page/people/linking.hpp"

#include "page/people/counts.hpp"

#include <format>

namespace quendry::page::people {

using common::FetchStatus;

std::string linking_count_line(std::uint64_t people, std::uint64_t waiting)
{
    if (waiting == 0) return std::format("{} people", people);
    return std::format("{} people · {} waiting", people, waiting);
}

std::uint64_t total_waiting(const SourcesOverview& overview)
{
    std::uint64_t sum = 0;
    for (const auto& source : overview.sources)
        sum = add_counts(sum, source.waiting);
    return sum;
}

LinkingModel linking_model(FetchStatus status, const std::optional<SourcesOverview>& overview,
    const std::function<std::string(std::string_view)>& label)
{
    LinkingModel model;
    if (!overview) {
        // Without an overview, NotLoaded shows "loading", Failed shows "error", and any other
        // status shows "loaded".
        model.page = status == FetchStatus::NotLoaded ? "loading" : status == FetchStatus::Failed ? "error" : "loaded";
    } else {
        model.page = overview->ready ? "loaded" : "not_ready";
    }
    // The banner appears only over a held overview; without one, the error page says it instead.
    if (status == FetchStatus::Failed && overview) model.banner = "Couldn't refresh — try Refresh above.";
    if (overview && overview->ready) {
        for (const auto& source : overview->sources)
            model.rows.push_back({label(source.provider), linking_count_line(source.people, source.waiting)});
        // The footer is only set when the overview is ready and the sum of waiting is zero.
        if (total_waiting(*overview) == 0) model.footer = "Nothing is waiting.";
    }
    return model;
}

} // namespace quendry::page::people
