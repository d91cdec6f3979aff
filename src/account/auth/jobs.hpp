// Submitting the sign-in jobs. All are plain jobs: once submitted they run
// to their end and send one message; stale results are recognised by their
// attempt or session number, not by cancellation.
#pragma once

#include "account/auth/messages.hpp"
#include "core/channel.hpp"
#include "core/worker.hpp"

#include <cstdint>
#include <string>

namespace quendry::account::auth::job {

using Results = core::channel::Sender<SignInMessage>;

void submit_session_restore(const core::ProvisioningWorker& worker, Results results,
    provisioning::ProvisioningClient client, credential::IdentityWriter write_identity);

void submit_otp_request(const core::ProvisioningWorker& worker, Results results, SessionRef session, std::string handle,
    std::uint64_t attempt);
void submit_otp_resend(const core::ProvisioningWorker& worker, Results results, SessionRef session, std::string handle,
    std::uint64_t attempt);

void submit_sign_in(const core::ProvisioningWorker& worker, Results results, SessionRef session,
    std::string installation_id, std::string handle, std::string code, std::uint64_t attempt, bool credential_held);

void submit_persistence_retry(const core::ProvisioningWorker& worker, Results results,
    provisioning::ProvisioningClient client, std::uint64_t session_number, credential::IdentityWriter write_identity,
    IdentityLoader load_identity);

void submit_sign_out(const core::ProvisioningWorker& worker, Results results, SessionRef session,
    credential::CredentialRecord record, std::uint64_t session_number, bool local_copy_failed);

// Loads the phone-number module and builds the country list off the main
// thread, so that the sign-in form never waits for it.
void submit_phone_numbers_load(const core::ProvisioningWorker& worker, Results results);

} // namespace quendry::account::auth::job
