// The Directory section in words: the rows, the side column and the
// failure banner, composed from the directory state and the linking
// overview. The widgets only copy these into place.
#pragma once

#include "page/common/fetch_status.hpp"
#include "page/people/records.hpp"
#include "page/people/row.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quendry::page::people {

std::string exchange_summary(const DirectoryCard& card);
std::optional<std::string> directory_limit_hint(const DirectoryPage& page);
std::optional<std::string> directory_totals_line(const std::optional<DirectoryTotals>& totals);
std::string linking_summary(const std::optional<SourcesOverview>& overview);
std::string ranking_caption(const DirectoryPage& page);

struct DirectoryRow {
    Row text;
    // A person's row opens the person; plain rows (hints, notices,
    // placeholders) do nothing.
    bool person = false;

    bool operator==(const DirectoryRow&) const = default;
};

struct DirectoryModel {
    bool empty = false; // the "empty" status page instead of the list
    std::optional<std::string> banner {};
    // With the status page the list keeps its rows and their ids.
    bool keep_rows = false;
    std::vector<DirectoryRow> rows {};
    // The ids of the person rows, in row order.
    std::vector<std::int64_t> ids {};
    std::string totals {};
    std::string origin {};
    std::string ordering {};
};

DirectoryModel directory_model(common::FetchStatus status, const std::optional<DirectoryPage>& page,
    const std::optional<SourcesOverview>& overview, std::uint32_t limit);

} // namespace quendry::page::people
