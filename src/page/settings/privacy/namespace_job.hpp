// Learning the account's namespace for the local copy: the profile's "id"
// joined with this installation's identity.
#pragma once

#include "core/secure_string.hpp"
#include "core/worker_cancel.hpp"
#include "localdata/export/client.hpp"
#include "localdata/export/copy/layout.hpp"
#include "storage/namespace_key.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <optional>

namespace quendry::page::settings::privacy {

struct NamespaceFailure {
    enum class Kind : std::uint8_t { NoCredential, Export };
    Kind kind = Kind::NoCredential;
    localdata::export_::ExportError error {}; // Export

    static NamespaceFailure no_credential() { return {Kind::NoCredential, {}}; }
    static NamespaceFailure from(localdata::export_::ExportError error) { return {Kind::Export, std::move(error)}; }
};

using NamespaceOutcome = std::expected<storage::Namespace, NamespaceFailure>;

struct NamespaceInputs {
    localdata::export_::ExportClient client;
    core::SecretString credential;
    localdata::export_::copy::LocalDirs dirs;
    // False while a refresh or a move runs: the sweep must not race it.
    bool sweep_allowed = false;
};

// The account number: the profile's top-level "id" as a whole number that
// fits the key's signed form; anything else is none.
std::optional<std::int64_t> profile_account_number(const nlohmann::json& profile);

// The worker body: the profile, the key, and then, when allowed, the sweep
// of a copy an interrupted move left behind.
NamespaceOutcome learn_namespace(const NamespaceInputs& in, const core::CancelToken& cancel);

} // namespace quendry::page::settings::privacy
