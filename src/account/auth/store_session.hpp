// The sign-in's store session: the provisioning client, the opened
// credential store, the installation-id writer and the attempt counter.
// One object, shared through a counted reference by the main thread and the
// jobs of both sign-in workers; only the attempt counter changes after it
// is built.
#pragma once

#include "account/credential/mod.hpp"
#include "account/credential/restore.hpp"
#include "account/provisioning/client.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quendry::account::auth {

struct StoreSession {
    StoreSession(provisioning::ProvisioningClient c, credential::CredentialStore s, credential::IdentityWriter w)
        : client(std::move(c))
        , store(std::move(s))
        , write_identity(std::move(w))
    {
    }

    provisioning::ProvisioningClient client;
    credential::CredentialStore store;
    credential::IdentityWriter write_identity;
    // Bumped by the main thread for every code request and every abandoned
    // attempt; a provisioning job compares it with its own number.
    std::atomic<std::uint64_t> attempt {0};
};

using SessionRef = std::shared_ptr<StoreSession>;

SessionRef new_session(provisioning::ProvisioningClient client, credential::CredentialStore store,
    credential::IdentityWriter write_identity);

// Reading or creating the installation id in the state directory (the
// persistence retry's last step); none when that fails.
using IdentityLoader = std::function<std::optional<std::string>()>;

// The writer and loader of the state directory's installation-id file.
credential::IdentityWriter state_identity_writer();
IdentityLoader state_identity_loader();

// The verification request at start and on retry, as the restore step needs it.
credential::CredentialVerifier verifier_for(const provisioning::ProvisioningClient& client);

} // namespace quendry::account::auth
