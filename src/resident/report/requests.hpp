// The report jobs' bodies, run on the reporter's worker: the opened report
// with the crash record that came with it, and the zone report. Answers are
// not read, except that a 2xx answer to the zone report marks the zone as
// delivered.
#pragma once

#include "api/path.hpp"
#include "core/secure_string.hpp"
#include "core/worker_cancel.hpp"
#include "resident/report/bodies.hpp"
#include "resident/report/client.hpp"
#include "resident/report/crash.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace quendry::resident::report {

// The window's sign-in counter: a report prepared under one value is never
// sent under another.
using SignInCounter = std::shared_ptr<std::atomic<std::uint64_t>>;

// The last zone the server accepted, per sign-in counter value.
struct ZoneMemory {
    std::mutex mutex;
    std::optional<std::pair<std::uint64_t, std::string>> accepted;
};

// What a finished job did: how many of its requests got an answer. Only
// tests listen.
struct ReportDone {
    enum class Kind { Opened, Zone };
    Kind kind = Kind::Opened;
    std::uint8_t answered = 0;
};

struct OpenedJob {
    ReportClient client;
    SignInCounter counter;
    std::uint64_t key = 0;
    OpenedReport report;
    core::SecretString credential;
    std::optional<IncidentBody> incident;
};

struct ZoneJob {
    ReportClient client;
    SignInCounter counter;
    std::shared_ptr<ZoneMemory> memory;
    std::uint64_t key = 0;
    std::string zone;
    std::string installation_id;
    core::SecretString credential;
};

inline constexpr api::PathLiteral OPENED_PATH = "/device/opened";
inline constexpr api::PathLiteral ZONE_PATH = "/device/zone";
inline constexpr api::PathLiteral INCIDENTS_PATH = "/device/incidents";

// Posts the opened report, then the incident whether or not the first
// request succeeded; the counter is checked before each.
ReportDone post_opened_report(const OpenedJob& job, const core::CancelToken& cancel);

// Posts the zone; a 2xx answer under an unchanged counter stores it in the
// zone memory.
ReportDone post_zone(const ZoneJob& job, const core::CancelToken& cancel);

} // namespace quendry::resident::report
