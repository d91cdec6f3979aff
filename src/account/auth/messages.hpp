// What the sign-in jobs send back to the sign-in controller, one message
// per job, through the controller's one result channel.
#pragma once

#include "account/auth/otp.hpp"
#include "account/auth/store_session.hpp"
#include "account/credential/restore.hpp"
#include "api/client_error.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>

namespace quendry::account::auth {

// The outcome of one provisioning job.
struct SignedIn {
    credential::CredentialRecord record;
};
// An abandoned attempt's credential, saved while nothing else was held; the
// window leaves it to the next restore.
struct StaleAdopted {
    credential::CredentialRecord record;
};
struct Discarded { };
struct RequestFailed {
    api::ClientError error;
};
struct NotSaved {
    bool cleanup_failed = false;
};
using SignInOutcome = std::variant<SignedIn, StaleAdopted, Discarded, RequestFailed, NotSaved>;

struct Restored {
    credential::RestoreResult result;
    bool store_available = false;
    SessionRef session;
};

struct PersistenceRetried {
    credential::RestoreResult result;
    bool store_available = false;
    SessionRef session;
    std::uint64_t session_number = 0;
    std::optional<std::string> installation_id;
};

struct CodeRequested {
    std::expected<OtpTiming, api::ClientError> result;
    std::string handle;
    std::uint64_t attempt = 0;
    bool resend = false;
};

struct SignInFinished {
    SignInOutcome outcome;
    std::uint64_t attempt = 0;
};

struct SignOutFinished {
    std::uint64_t session_number = 0;
    bool revoke_confirmed = false;
    bool removal_failed = false;
    bool local_copy_failed = false;
};

// The country list is built (empty when the phone-number module cannot be
// loaded).
struct PhoneNumbersLoaded { };

using SignInMessage
    = std::variant<Restored, PersistenceRetried, CodeRequested, SignInFinished, SignOutFinished, PhoneNumbersLoaded>;

} // namespace quendry::account::auth
