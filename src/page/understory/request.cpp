/*
 * Builds the Understory page's HTTP clients and the worker-thread job bodies that fetch its
 * answers. get_understory sends the twin and history GETs together through fetch_both. It turns
 * the twin outcome into a TwinAnswer with load_understory or failed_twin, then puts the history
 * outcome in as the ledger. get_understory_findings fetches the findings on their own. Every
 * request carries the credential as a bearer header, and each job returns the request number it
 * was given.
 */
#include "page/understory/request.hpp"

#include "api/fetch.hpp"
#include "api/request.hpp"
#include "page/common/section.hpp"

#include <chrono>
#include <string>

namespace quendry::page::understory {

namespace {

api::Request authorised_get(const UnderstoryClient& client, api::PathLiteral path, const core::SecretString& credential)
{
    // The credential is exposed only to build the bearer header of this one request.
    return api::bearer_auth(api::make_request(api::Method::Get, client.base_url, path), credential.expose());
}

} // namespace

std::optional<UnderstoryClient> new_client(std::string_view base_url)
{
    return api::new_page_client(base_url, std::chrono::seconds(15));
}

std::optional<UnderstoryClient> new_findings_client(std::string_view base_url)
{
    // The findings client gets a 20-second timeout against the twin client's 15.
    return api::new_page_client(base_url, std::chrono::seconds(20));
}

TwinAnswer load_understory(UnderstoryResponse response)
{
    TwinAnswer answer;
    // Only the place may be declared unavailable beside being present; the
    // other sections are judged by their presence alone.
    if (common::is_listed(response.unavailable, "place")) {
        // A place listed as unavailable fails even when the response also carries one.
        answer.place = std::unexpected(common::mark_unavailable("place"));
    } else {
        answer.place = std::move(response.place);
    }
    if (response.animal) {
        // An envelope that is present but holds no animal gives a value of none, not a failure.
        answer.animal = std::move(response.animal->animal);
    } else {
        answer.animal = std::unexpected(common::mark_unavailable("animal"));
    }
    answer.story = common::section_or_unavailable(std::move(response.story), "story");
    answer.memories = common::section_or_unavailable(std::move(response.memories), "memories");
    answer.readings = common::section_or_unavailable(std::move(response.readings), "readings");
    // The ledger is not part of the twin answer; get_understory replaces this with the history
    // outcome.
    answer.ledger = std::unexpected(common::mark_unavailable("ledger"));
    return answer;
}

TwinAnswer failed_twin(const SectionError& error)
{
    TwinAnswer answer;
    answer.story = std::unexpected(error);
    answer.animal = std::unexpected(error);
    answer.place = std::unexpected(error);
    answer.memories = std::unexpected(error);
    answer.readings = std::unexpected(error);
    // As in load_understory, the ledger is overwritten afterwards by get_understory with the
    // history's own outcome.
    answer.ledger = std::unexpected(common::mark_unavailable("ledger"));
    return answer;
}

UnderstoryMessage get_understory(const UnderstoryClient& client, const core::SecretString& credential,
    std::uint64_t request, const core::CancelToken& cancel)
{
    auto both
        = api::fetch_both<UnderstoryResponse, LedgerOut>(client.http, authorised_get(client, TWIN_PATH, credential),
            authorised_get(client, HISTORY_PATH, credential), api::PLAIN_RULES, cancel);
    // The twin and history outcomes are independent: a failed twin still keeps a successful
    // ledger.
    auto answer = both.first ? load_understory(std::move(*both.first)) : failed_twin(both.first.error());
    answer.ledger = std::move(both.second);
    return UnderstoryMessage {request, std::move(answer)};
}

FindingsMessage get_understory_findings(const UnderstoryClient& client, const core::SecretString& credential,
    std::uint64_t request, const core::CancelToken& cancel)
{
    return FindingsMessage {request,
        api::fetch<FindingsResponse>(
            client.http, authorised_get(client, FINDINGS_PATH, credential), api::PLAIN_RULES, cancel)};
}

} // namespace quendry::page::understory
