// A request whose wanted body is handed over chunk by chunk as it arrives,
// for downloads too large to hold in memory.
#pragma once

#include "api/transport.hpp"

#include <functional>
#include <string_view>

namespace quendry::api {

// Takes the next chunk; returning false stops the transfer, and the
// response then carries a body error.
using BodySink = std::function<bool(std::string_view chunk)>;

// As send, with the wanted body given to `sink` instead of the response.
SendResult send_streamed(const HttpClient& client, const Request& request, const core::CancelToken& cancel,
    WantsBody wants_body, BodySink sink);

} // namespace quendry::api
