// The Understory page's requests: the twin and the animal history, asked
// at the same time in one job and composed section by section, and the
// findings, asked by a job of their own on the same worker.
#pragma once

#include "api/page_client.hpp"
#include "api/page_client_error.hpp"
#include "api/path.hpp"
#include "core/secure_string.hpp"
#include "core/worker_cancel.hpp"
#include "page/common/fetch_slot.hpp"
#include "page/understory/records.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

namespace quendry::page::understory {

using SectionError = api::PageClientError;
template <typename T> using Section = std::expected<T, SectionError>;

inline constexpr api::PathLiteral TWIN_PATH = "/device/twin";
inline constexpr api::PathLiteral HISTORY_PATH = "/device/animal/history";
inline constexpr api::PathLiteral FINDINGS_PATH = "/device/understory/findings";

using UnderstoryClient = api::PageClient;

// None when the base URL is not an http(s) address.
std::optional<UnderstoryClient> new_client(std::string_view base_url);
std::optional<UnderstoryClient> new_findings_client(std::string_view base_url);

// One fetch's outcome: every section a value or a failure. An answer
// without a place is a value (none); an animal envelope without an animal
// likewise.
struct TwinAnswer {
    Section<StoryOut> story = std::unexpected(SectionError {});
    Section<LedgerOut> ledger = std::unexpected(SectionError {});
    Section<std::optional<AnimalState>> animal = std::unexpected(SectionError {});
    Section<std::optional<Place>> place = std::unexpected(SectionError {});
    Section<std::vector<MemoryFact>> memories = std::unexpected(SectionError {});
    Section<Readings> readings = std::unexpected(SectionError {});
};

struct UnderstoryMessage {
    std::uint64_t request = 0;
    TwinAnswer answer;
};

using FindingsMessage = common::ResultMessage<FindingsResponse, SectionError>;

// The twin answer's sections; the ledger waits for the history's outcome.
TwinAnswer load_understory(UnderstoryResponse response);
// A failed twin request fails every section but the ledger.
TwinAnswer failed_twin(const SectionError& error);

// The jobs' bodies on the worker thread; the credential copies are the
// jobs' own and are zeroed when they go.
UnderstoryMessage get_understory(const UnderstoryClient& client, const core::SecretString& credential,
    std::uint64_t request, const core::CancelToken& cancel);
FindingsMessage get_understory_findings(const UnderstoryClient& client, const core::SecretString& credential,
    std::uint64_t request, const core::CancelToken& cancel);

} // namespace quendry::page::understory
