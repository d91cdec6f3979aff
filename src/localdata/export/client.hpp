// The device API client of the local-data features: the profile as raw
// JSON, the datasets overview and the export archive, whose body is left
// unread for the download to stream.
#pragma once

#include "api/http_client.hpp"
#include "api/stream.hpp"
#include "core/record/codec.hpp"
#include "core/worker_cancel.hpp"
#include "localdata/export/error.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendry::localdata::export_ {

struct DatasetEntry {
    std::string name;
    std::uint64_t rows = 0;

    static constexpr std::string_view record_name = "DatasetEntry";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {required("name", &DatasetEntry::name), required("rows", &DatasetEntry::rows)};
    }
};

struct ConnectorEntry {
    std::string source;
    std::string stem;
    std::vector<DatasetEntry> datasets;

    static constexpr std::string_view record_name = "ConnectorEntry";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {required("source", &ConnectorEntry::source), required("stem", &ConnectorEntry::stem),
            required("datasets", &ConnectorEntry::datasets)};
    }
};

struct DatasetsPayload {
    std::vector<ConnectorEntry> connectors;

    static constexpr std::string_view record_name = "DatasetsPayload";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {required("connectors", &DatasetsPayload::connectors)};
    }
};

// Built once per controller; jobs take copies. The waits are members so
// tests can shorten them.
struct ExportClient {
    std::string base_url;
    // Longest wait for the export answer's status and headers.
    std::chrono::milliseconds export_wait = std::chrono::seconds(45);
    std::chrono::milliseconds connect_wait = std::chrono::seconds(22);
    // Longest wait for each piece of the archive body, and for all of it.
    std::chrono::milliseconds stall_limit = std::chrono::seconds(45);
    std::chrono::milliseconds total_limit = std::chrono::seconds(1800);
    // Every request but the export.
    api::HttpClient json_client;
};

ExportClient new_client(std::string base_url);
// An unresolved base stays unresolved.
std::optional<ExportClient> new_client(std::optional<std::string> base_url);

std::expected<nlohmann::json, ExportError> fetch_profile_json(
    const ExportClient& client, std::string_view credential, const core::CancelToken& cancel);
std::expected<DatasetsPayload, ExportError> fetch_datasets(
    const ExportClient& client, std::string_view credential, const core::CancelToken& cancel);
// A 2xx answer whose body has not been read yet.
std::expected<api::BodyStream, ExportError> request_export(
    const ExportClient& client, std::string_view credential, const core::CancelToken& cancel);

} // namespace quendry::localdata::export_
