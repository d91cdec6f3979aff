/*
 * Sends the two memory POSTs and wraps them as cancellable jobs. post builds the request from the
 * client's base URL and the path, adds the bearer credential and the record body, and fetches the
 * answer type under RECALL_RULES. Each post_ function pairs that result with the caller's request
 * number, so the receiving side can tell which request an answer belongs to. The submit_ functions
 * move client, credential and input into a job closure that runs on the worker and sends its
 * message to the results sender.
 */
#include "page/understory/memory/request.hpp"

#include "api/fetch.hpp"
#include "api/json_body.hpp"
#include "api/request.hpp"
#include "core/job/submit.hpp"

#include <chrono>

namespace quendry::page::understory::memory {

namespace {

template <typename Answer, typename Body>
std::expected<Answer, api::PageClientError> post(const RecallClient& client, const core::SecretString& credential,
    api::PathLiteral path, const Body& body, const core::CancelToken& cancel)
{
    // The credential is exposed only as the bearer header is built, inside this call.
    auto request = api::with_record_body(
        api::bearer_auth(api::make_request(api::Method::Post, client.base_url, path), credential.expose()), body);
    return api::fetch<Answer>(client.http, request, api::RECALL_RULES, cancel);
}

} // namespace

std::optional<RecallClient> new_recall_client(std::string_view base_url)
{
    // Every request on this client gets a ten-second limit.
    return api::new_page_client(base_url, std::chrono::seconds(10));
}

MemorySearchMessage post_memory_search(const RecallClient& client, const core::SecretString& credential,
    const std::string& text, std::uint64_t request, const core::CancelToken& cancel)
{
    return {request, post<SearchResponse>(client, credential, SEARCH_PATH, SearchRequest {text}, cancel)};
}

MemoryEvidenceMessage post_memory_evidence(const RecallClient& client, const core::SecretString& credential,
    const std::string& ref, std::uint64_t request, const core::CancelToken& cancel)
{
    return {request, post<MemoryEvidence>(client, credential, EVIDENCE_PATH, EvidenceRequest {ref}, cancel)};
}

core::job::JobHandle submit_memory_search(const core::ProvisioningWorker& worker,
    core::channel::Sender<MemorySearchMessage> results, RecallClient client, core::SecretString credential,
    std::string text, std::uint64_t request)
{
    // The closure owns moved copies of the client, credential and text, so the job does not depend
    // on the caller's values once submitted; the request number is copied in.
    return core::job::submit_cancellable<MemorySearchMessage>(worker, std::move(results),
        [client = std::move(client), credential = std::move(credential), text = std::move(text), request](
            const core::CancelToken& cancel) { return post_memory_search(client, credential, text, request, cancel); });
}

core::job::JobHandle submit_memory_evidence(const core::ProvisioningWorker& worker,
    core::channel::Sender<MemoryEvidenceMessage> results, RecallClient client, core::SecretString credential,
    std::string ref, std::uint64_t request)
{
    return core::job::submit_cancellable<MemoryEvidenceMessage>(worker, std::move(results),
        [client = std::move(client), credential = std::move(credential), ref = std::move(ref), request](
            const core::CancelToken& cancel) {
            return post_memory_evidence(client, credential, ref, request, cancel);
        });
}

} // namespace quendry::page::understory::memory
