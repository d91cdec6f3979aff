// The People page's requests: the directory (POST), the patterns across
// people, one person's card and rhythm, and the sources that vouch for
// people. Each runs as the body of a job on its controller's worker; a
// person id enters the path only as a percent-encoded segment.
#pragma once

#include "api/page_client.hpp"
#include "api/page_client_error.hpp"
#include "api/path.hpp"
#include "core/secure_string.hpp"
#include "core/worker_cancel.hpp"
#include "page/people/records.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendry::page::people {

inline constexpr api::PathLiteral DIRECTORY_PATH = "/device/people/directory";
inline constexpr api::PathLiteral SHAPE_PATH = "/device/people/shape";
inline constexpr api::PathLiteral SOURCES_PATH = "/device/people/sources";

// One HTTP client per request, each with the time-out the server's slowest
// honest answer needs.
struct PeopleClient {
    api::PageClient directory;
    api::PageClient shape;
    api::PageClient card;
    api::PageClient rhythm;
    api::PageClient sources;
};

// None when the base URL is not an http(s) address.
std::optional<PeopleClient> new_client(std::string_view base_url);

// No prefix, no exchange filter, no cursor, 20 people, no totals.
DirectoryRequest new_directory_request();
// ["two_way"], ["inbound_only"], or empty for Everyone.
std::vector<std::string> exchange_filter_key(ExchangeFilter filter);
// The body the directory controller sends for a filter and a search text.
DirectoryRequest directory_request_for(ExchangeFilter filter, const std::optional<std::string>& search);

// "/device/people/<id>/card" and ".../rhythm", the id in decimal.
std::string person_card_path(std::int64_t id);
std::string person_rhythm_path(std::int64_t id);

template <typename T> using Outcome = std::expected<T, api::PageClientError>;

Outcome<DirectoryPage> post_people_directory(const PeopleClient& client, const core::SecretString& credential,
    const DirectoryRequest& body, const core::CancelToken& cancel);
Outcome<Shape> get_people_shape(
    const PeopleClient& client, const core::SecretString& credential, const core::CancelToken& cancel);
Outcome<PersonCard> get_person_card(
    const PeopleClient& client, const core::SecretString& credential, std::int64_t id, const core::CancelToken& cancel);
// Without a window length the URL carries no query; the server picks.
Outcome<RhythmWindow> get_person_rhythm(const PeopleClient& client, const core::SecretString& credential,
    std::int64_t id, std::optional<std::uint32_t> window_days, const core::CancelToken& cancel);
Outcome<SourcesOverview> get_people_sources(
    const PeopleClient& client, const core::SecretString& credential, const core::CancelToken& cancel);

} // namespace quendry::page::people
