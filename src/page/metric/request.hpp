// The Metric page's two requests: the data overview ("/device/data") on an
// 18-second client and one source's series ("/device/series") on a
// 25-second client, each the body of a job on its controller's worker.
#pragma once

#include "api/page_client.hpp"
#include "api/page_client_error.hpp"
#include "api/path.hpp"
#include "core/secure_string.hpp"
#include "core/worker_cancel.hpp"
#include "page/metric/records.hpp"
#include "page/metric/span.hpp"

#include <expected>
#include <optional>
#include <string_view>

namespace quendry::page::metric {

inline constexpr api::PathLiteral DATA_PATH = "/device/data";
inline constexpr api::PathLiteral SERIES_PATH = "/device/series";

// None when the base URL is not an http(s) address.
std::optional<api::PageClient> new_data_client(std::string_view base_url);
std::optional<api::PageClient> new_series_client(std::string_view base_url);

using DataOutcome = std::expected<DataOverview, api::PageClientError>;
using SeriesOutcome = std::expected<SeriesResponse, api::PageClientError>;

DataOutcome get_data(
    const api::PageClient& client, const core::SecretString& credential, const core::CancelToken& cancel);

// The query carries `from`, `to` and `source`, form-encoded, in that order.
SeriesOutcome get_series(const api::PageClient& client, const core::SecretString& credential, const SeriesSpan& span,
    std::string_view source, const core::CancelToken& cancel);

} // namespace quendry::page::metric
