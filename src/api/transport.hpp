// Sending requests: one attempt each, bounded by the client's overall
// time-out, ended promptly by the job's cancel signal (also while the
// connection or TLS handshake is still being set up). Several exchanges of
// one job run at the same time on the calling thread.
#pragma once

#include "api/http_client.hpp"
#include "api/request.hpp"
#include "core/worker_cancel.hpp"

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace quendry::api {

struct Response {
    std::uint16_t status = 0;
    std::string body;
    // Set when the body could not be read to its end (dropped connection,
    // time-out while it was arriving): the description of that failure.
    std::optional<std::string> body_error;
    // The caller did not want the body of this status; it was not read.
    bool body_skipped = false;
};

// Failure before a status arrived (name resolution, connection, TLS,
// time-out, an unparsable URL, a cancel): the description of the failure.
using SendResult = std::expected<Response, std::string>;

// Whether the body of an answer with this status is to be read.
using WantsBody = std::function<bool(std::uint16_t status)>;

struct Exchange {
    const HttpClient* client = nullptr;
    const Request* request = nullptr;
    WantsBody wants_body;
    SendResult result = std::unexpected(std::string("not sent"));
};

// The longest wait for network activity before the loop looks again; the
// cancel signal's descriptor wakes it sooner.
inline constexpr std::chrono::milliseconds POLL_INTERVAL {1000};

// Runs every exchange concurrently until each has an outcome (no short
// circuit when one fails) or the token fires.
void perform(std::span<Exchange> exchanges, const core::CancelToken& cancel,
    std::chrono::milliseconds poll_interval = POLL_INTERVAL);

SendResult send(
    const HttpClient& client, const Request& request, const core::CancelToken& cancel, WantsBody wants_body = {});

} // namespace quendry::api
