// The Sources page's two requests: the list of linked sources and the
// request to fetch from all of them now. Each runs as a job on its
// controller's worker.
#pragma once

#include "api/page_client.hpp"
#include "api/page_client_error.hpp"
#include "api/path.hpp"
#include "core/secure_string.hpp"
#include "core/worker_cancel.hpp"
#include "page/sources/records.hpp"

#include <expected>
#include <optional>
#include <string_view>

namespace quendry::page::sources {

inline constexpr api::PathLiteral CONNECTORS_PATH = "/device/connectors";
inline constexpr api::PathLiteral CONNECTORS_SYNC_PATH = "/device/connectors/sync";

// The list waits up to 12 seconds, the sync request up to 10.
struct SourcesClient {
    api::PageClient connectors;
    api::PageClient sync;
};

// None when the base URL is not an http(s) address.
std::optional<SourcesClient> new_client(std::string_view base_url);

using ConnectorsOutcome = std::expected<SourceRows, api::PageClientError>;
using SyncOutcome = std::expected<SyncOut, api::PageClientError>;

ConnectorsOutcome get_connectors(
    const SourcesClient& client, const core::SecretString& credential, const core::CancelToken& cancel);

SyncOutcome post_connectors_sync(
    const SourcesClient& client, const core::SecretString& credential, const core::CancelToken& cancel);

} // namespace quendry::page::sources
