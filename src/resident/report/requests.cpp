#include "resident/report/requests.hpp"

#include "api/request.hpp"
#include "api/transport.hpp"

namespace quendry::resident::report {

namespace {

// Every report is a compact JSON POST with the bearer credential; the
// answer's body is never read.
api::SendResult post(const ReportClient& client, api::PathLiteral path, std::string body,
    const core::SecretString& credential, const core::CancelToken& cancel)
{
    auto request = api::with_json_body(
        api::bearer_auth(api::make_request(api::Method::Post, client.base_url, path), credential.expose()),
        std::move(body));
    return api::send(client.http, request, cancel, [](std::uint16_t) { return false; });
}

bool counter_holds(const SignInCounter& counter, std::uint64_t key)
{
    return counter->load() == key;
}

} // namespace

ReportDone post_opened_report(const OpenedJob& job, const core::CancelToken& cancel)
{
    ReportDone done {ReportDone::Kind::Opened};
    if (!counter_holds(job.counter, job.key)) return done;
    if (post(job.client, OPENED_PATH, core::record::encode_compact(job.report), job.credential, cancel))
        ++done.answered;
    if (!job.incident || !counter_holds(job.counter, job.key)) return done;
    if (post(job.client, INCIDENTS_PATH, serialize_incident(*job.incident), job.credential, cancel)) ++done.answered;
    return done;
}

ReportDone post_zone(const ZoneJob& job, const core::CancelToken& cancel)
{
    ReportDone done {ReportDone::Kind::Zone};
    if (!counter_holds(job.counter, job.key)) return done;
    auto body = core::record::encode_compact(ZoneReport {job.zone, job.installation_id});
    auto answer = post(job.client, ZONE_PATH, std::move(body), job.credential, cancel);
    if (!answer) return done;
    ++done.answered;
    if (answer->status >= 200 && answer->status <= 299 && counter_holds(job.counter, job.key)) {
        std::lock_guard lock(job.memory->mutex);
        job.memory->accepted = std::pair {job.key, job.zone};
    }
    return done;
}

} // namespace quendry::resident::report
