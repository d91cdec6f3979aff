// One refresh of the local copy: the profile and the export archive come
// from the device API, the archive goes to a private file in the staging
// folder, and only when the run is still wanted does it become a new
// generation. A run overtaken by a sign-in change or a change of the copy's
// settings writes nothing.
#pragma once

#include "core/channel.hpp"
#include "core/job/handle.hpp"
#include "core/secure_string.hpp"
#include "core/worker.hpp"
#include "core/worker_cancel.hpp"
#include "localdata/export/client.hpp"
#include "localdata/export/copy/plan.hpp"
#include "localdata/export/watched_counter.hpp"

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace quendry::localdata::export_ {

struct CopyRefreshError {
    enum class Kind : std::uint8_t { SignedOut, Client, Download, Write, Staging, Superseded, Unavailable };
    Kind kind = Kind::Unavailable;
    ExportError client {}; // Client
    std::string text {}; // Download and Write: the display text of the inner failure

    static CopyRefreshError of(Kind kind) { return {kind, {}, {}}; }
    static CopyRefreshError from(ExportError error) { return {Kind::Client, std::move(error), {}}; }
    static CopyRefreshError with_text(Kind kind, std::string text) { return {kind, {}, std::move(text)}; }
};

using RefreshOutcome = std::expected<copy::GenerationOutcome, CopyRefreshError>;

struct RefreshFinished {
    std::string namespace_;
    RefreshOutcome outcome;
    std::uint64_t request = 0;
};

struct RefreshInputs {
    ExportClient client;
    core::SecretString credential;
    copy::LocalDirs dirs;
    std::string namespace_;
    std::string version = QUENDRY_VERSION;
    // The record's location when the run started.
    std::optional<std::string> expected_location;
    CounterWatch sign_in;
    std::uint64_t request = 0;
};

struct ApplyInputs {
    copy::LocalDirs dirs;
    std::string namespace_;
    std::filesystem::path archive;
    std::string profile;
    std::string version;
    std::string synced_at;
    CounterWatch sign_in;
    std::optional<std::string> expected_location;
};

// UTC as RFC 3339 with the offset written "+00:00" and fractional seconds
// only when they are not zero (3, 6 or 9 digits).
std::string sync_time_text(std::chrono::system_clock::time_point when);

RefreshOutcome apply_downloaded_export(const ApplyInputs& in);

// The job body; a cancelled run's message is dropped by the job shape.
RefreshFinished refresh_local_copy(RefreshInputs in, const core::CancelToken& cancel);

core::job::JobHandle submit_refresh(
    const core::ProvisioningWorker& worker, core::channel::Sender<RefreshFinished> results, RefreshInputs inputs);

} // namespace quendry::localdata::export_
