// The places overview request: one GET of "/device/places/overview", split
// into four section results so that a section the server could not produce
// keeps the copy of an earlier answer.
#pragma once

#include "api/page_client.hpp"
#include "api/page_client_error.hpp"
#include "api/path.hpp"
#include "core/secure_string.hpp"
#include "core/worker_cancel.hpp"
#include "page/places/records.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendry::page::places {

using SectionError = api::PageClientError;
template <typename T> using Section = std::expected<T, SectionError>;

inline constexpr api::PathLiteral OVERVIEW_PATH = "/device/places/overview";

using PlacesClient = api::PageClient;

// None when the base URL is not an http(s) address.
std::optional<PlacesClient> new_client(std::string_view base_url);

struct PlacesMessage {
    Section<RankedSection> ranked = std::unexpected(SectionError {});
    Section<YearsSection> years = std::unexpected(SectionError {});
    Section<StatisticsSection> statistics = std::unexpected(SectionError {});
    Section<std::vector<NamedPlace>> mine = std::unexpected(SectionError {});
    std::string generated_at {};
    std::uint64_t request = 0;
};

// A section the answer listed in `unavailable`, or left out, fails with
// its own name; the other sections are taken as they came.
PlacesMessage split_overview(PlacesOverview overview, std::uint64_t request);
// A failed request fails every section alike.
PlacesMessage failed_message(const SectionError& error, std::uint64_t request);

// The job's body on the worker thread.
PlacesMessage get_places_overview(const PlacesClient& client, const core::SecretString& credential,
    std::uint64_t request, const core::CancelToken& cancel);

} // namespace quendry::page::places
