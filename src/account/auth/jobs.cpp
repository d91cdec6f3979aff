/*
 * Wraps each sign-in step in a plain job on the provisioning worker: every submit function moves
 * its arguments into a lambda, the worker runs it, and the SignInMessage alternative the lambda
 * returns goes back through the Results sender. The lambdas ignore their CancelToken, so a
 * submitted job runs to its end. The attempt, session number or resend flag carried in each
 * message is what lets the receiver match a reply to its request. The code request and the resend
 * share one helper that differs only in that flag.
 */
#include "account/auth/jobs.hpp"

#include "account/auth/countries.hpp"
#include "account/auth/session.hpp"
#include "core/job/submit.hpp"

namespace quendry::account::auth::job {

namespace {

// Shared by the request and resend entry points; the handle is captured once and then copied into
// the message, so the receiver knows which number the code was asked for.
void submit_code_request(const core::ProvisioningWorker& worker, Results results, SessionRef session,
    std::string handle, std::uint64_t attempt, bool resend)
{
    core::job::submit_plain<SignInMessage>(worker, std::move(results),
        [session = std::move(session), handle = std::move(handle), attempt, resend](const core::CancelToken&) {
            // A network or API failure comes back inside the expected value, so a CodeRequested
            // message is sent whether or not the request succeeded.
            auto result = request_otp(session->client, handle);
            return SignInMessage(CodeRequested {std::move(result), handle, attempt, resend});
        });
}

} // namespace

void submit_session_restore(const core::ProvisioningWorker& worker, Results results,
    provisioning::ProvisioningClient client, credential::IdentityWriter write_identity)
{
    core::job::submit_plain<SignInMessage>(worker, std::move(results),
        [client = std::move(client), write_identity = std::move(write_identity)](
            const core::CancelToken&) { return SignInMessage(session::restore(client, write_identity)); });
}

void submit_otp_request(const core::ProvisioningWorker& worker, Results results, SessionRef session, std::string handle,
    std::uint64_t attempt)
{
    submit_code_request(worker, std::move(results), std::move(session), std::move(handle), attempt, false);
}

void submit_otp_resend(const core::ProvisioningWorker& worker, Results results, SessionRef session, std::string handle,
    std::uint64_t attempt)
{
    submit_code_request(worker, std::move(results), std::move(session), std::move(handle), attempt, true);
}

void submit_sign_in(const core::ProvisioningWorker& worker, Results results, SessionRef session,
    std::string installation_id, std::string handle, std::string code, std::uint64_t attempt, bool credential_held)
{
    core::job::submit_plain<SignInMessage>(worker, std::move(results),
        [session = std::move(session), installation_id = std::move(installation_id), handle = std::move(handle),
            code = std::move(code), attempt, credential_held](const core::CancelToken&) {
            return SignInMessage(session::sign_in(session, handle, code, installation_id, attempt, credential_held));
        });
}

void submit_persistence_retry(const core::ProvisioningWorker& worker, Results results,
    provisioning::ProvisioningClient client, std::uint64_t session_number, credential::IdentityWriter write_identity,
    IdentityLoader load_identity)
{
    core::job::submit_plain<SignInMessage>(worker, std::move(results),
        [client = std::move(client), session_number, write_identity = std::move(write_identity),
            load_identity = std::move(load_identity)](const core::CancelToken&) {
            return SignInMessage(persistence_retry::run(client, session_number, write_identity, load_identity));
        });
}

void submit_sign_out(const core::ProvisioningWorker& worker, Results results, SessionRef session,
    credential::CredentialRecord record, std::uint64_t session_number, bool local_copy_failed)
{
    core::job::submit_plain<SignInMessage>(worker, std::move(results),
        [session = std::move(session), record = std::move(record), session_number, local_copy_failed](
            const core::CancelToken&) {
            return SignInMessage(session::sign_out(session, record, session_number, local_copy_failed));
        });
}

void submit_phone_numbers_load(const core::ProvisioningWorker& worker, Results results)
{
    core::job::submit_plain<SignInMessage>(worker, std::move(results), [](const core::CancelToken&) {
        // Called only for its effect of loading the module and building the country list; the list
        // itself is not sent, and the message only says that it is ready.
        phone_countries();
        return SignInMessage(PhoneNumbersLoaded {});
    });
}

} // namespace quendry::account::auth::job
