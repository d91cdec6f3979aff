// The Today request: one GET of "/device/today" on the Today client, and
// the message that carries each part of the answer back to the controller.
#pragma once

#include "api/page_client.hpp"
#include "api/page_client_error.hpp"
#include "api/path.hpp"
#include "core/secure_string.hpp"
#include "core/worker_cancel.hpp"
#include "page/today/sections.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quendry::page::today {

using PartError = api::PageClientError;
template <typename T> using Part = std::expected<T, PartError>;

inline constexpr api::PathLiteral TODAY_PATH = "/device/today";

using TodayClient = api::PageClient;

// None when the base URL is not an http(s) address.
std::optional<TodayClient> new_client(std::string_view base_url);

// The lede part: absent (the request failed), or the answer's lede, which
// may be none.
using LedePart = std::optional<std::optional<Lede>>;

struct TodayMessage {
    LedePart lede {};
    Part<ProfileOut> profile = std::unexpected(PartError {});
    Part<SeriesResponse> series = std::unexpected(PartError {});
    Part<DataOverview> data = std::unexpected(PartError {});
    Part<AnimalEnvelope> animal = std::unexpected(PartError {});
    std::optional<TodaySections> sections {};
    std::uint64_t request = 0;
};

// A part that a good answer lacked.
PartError missing_part(std::string_view name);
bool is_missing_part(const PartError& error);

TodayMessage load_today(TodayResponse response, std::uint64_t request);
TodayMessage failed_message(const PartError& error, std::uint64_t request);

// The job's body on the worker thread; the credential copy is the job's own
// and is zeroed when it goes.
TodayMessage get_today(const TodayClient& client, const core::SecretString& credential, std::uint64_t request,
    const core::CancelToken& cancel);

} // namespace quendry::page::today
