// A response whose body is read piece by piece as it arrives, for transfers
// too large to hold in memory. Opening waits for the status and headers
// only; the caller then pulls pieces, each wait bounded on its own, and can
// stop at any point by dropping the stream.
#pragma once

#include "api/request.hpp"
#include "core/worker_cancel.hpp"

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quendry::api {

struct StreamLimits {
    // Setting up the connection (name, TCP, TLS).
    std::chrono::milliseconds connect {0};
    // From the start until the status line and headers have arrived.
    std::chrono::milliseconds headers {0};
};

struct StreamPiece {
    enum class Kind : std::uint8_t { Data, End, Stalled, Failed, Cancelled };
    Kind kind = Kind::End;
    // Data: valid until the next call.
    std::string_view data {};
    // Failed: what went wrong with the transport.
    std::string failure {};
};

class BodyStream {
public:
    BodyStream(BodyStream&&) noexcept;
    BodyStream& operator=(BodyStream&&) noexcept;
    BodyStream(const BodyStream&) = delete;
    BodyStream& operator=(const BodyStream&) = delete;
    ~BodyStream();

    // The description of the failure when no status arrived in time (or
    // the job was cancelled first).
    static std::expected<BodyStream, std::string> open(
        const Request& request, StreamLimits limits, const core::CancelToken& cancel);

    std::uint16_t status() const;
    // The exact length the response announced, if it announced one.
    std::optional<std::uint64_t> content_length() const;

    // Waits at most `stall` for the next piece of the body.
    StreamPiece next(std::chrono::milliseconds stall, const core::CancelToken& cancel);

    // The rest of the body up to `max` bytes, for an error answer's detail;
    // none when it could not be read whole.
    std::optional<std::string> read_rest(
        std::size_t max, std::chrono::milliseconds stall, const core::CancelToken& cancel);

    struct State;

private:
    explicit BodyStream(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace quendry::api
