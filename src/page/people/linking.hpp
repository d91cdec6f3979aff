// The Linking section in words: which page of its stack shows, the banner,
// one row per source that vouches for people and the footer.
#pragma once

#include "page/common/fetch_status.hpp"
#include "page/people/records.hpp"
#include "page/people/row.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendry::page::people {

// "3 people · 2 waiting", or "3 people" when none waits.
std::string linking_count_line(std::uint64_t people, std::uint64_t waiting);
std::uint64_t total_waiting(const SourcesOverview& overview);

struct LinkingModel {
    std::string page; // "loading", "not_ready", "loaded" or "error"
    std::optional<std::string> banner {};
    std::vector<Row> rows {};
    std::string footer {};
};

// `label` names a provider key for people.
LinkingModel linking_model(common::FetchStatus status, const std::optional<SourcesOverview>& overview,
    const std::function<std::string(std::string_view)>& label);

} // namespace quendry::page::people
