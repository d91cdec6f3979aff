// The two memory requests: a POST of the query to the search path and a POST
// of a hit's reference to the evidence path, on the recall client. Both run
// as cancellable jobs on the memory search's own worker.
#pragma once

#include "api/page_client.hpp"
#include "api/page_client_error.hpp"
#include "api/path.hpp"
#include "core/channel.hpp"
#include "core/job/handle.hpp"
#include "core/secure_string.hpp"
#include "core/worker.hpp"
#include "core/worker_cancel.hpp"
#include "page/common/fetch_slot.hpp"
#include "page/understory/memory/records.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quendry::page::understory::memory {

inline constexpr api::PathLiteral SEARCH_PATH = "/device/retrieval/memories/search";
inline constexpr api::PathLiteral EVIDENCE_PATH = "/device/retrieval/memories/evidence";

using RecallClient = api::PageClient;
using MemorySearchMessage = common::ResultMessage<SearchResponse, api::PageClientError>;
using MemoryEvidenceMessage = common::ResultMessage<MemoryEvidence, api::PageClientError>;

// Ten seconds per request. None when the address is not an http(s) address.
std::optional<RecallClient> new_recall_client(std::string_view base_url);

// The job bodies; the credential copy is the job's own and is zeroed when
// it goes.
MemorySearchMessage post_memory_search(const RecallClient& client, const core::SecretString& credential,
    const std::string& text, std::uint64_t request, const core::CancelToken& cancel);
MemoryEvidenceMessage post_memory_evidence(const RecallClient& client, const core::SecretString& credential,
    const std::string& ref, std::uint64_t request, const core::CancelToken& cancel);

core::job::JobHandle submit_memory_search(const core::ProvisioningWorker& worker,
    core::channel::Sender<MemorySearchMessage> results, RecallClient client, core::SecretString credential,
    std::string text, std::uint64_t request);
core::job::JobHandle submit_memory_evidence(const core::ProvisioningWorker& worker,
    core::channel::Sender<MemoryEvidenceMessage> results, RecallClient client, core::SecretString credential,
    std::string ref, std::uint64_t request);

} // namespace quendry::page::understory::memory
