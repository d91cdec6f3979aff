// "Export a copy…": saves the device API's export archive to a file the
// person picks, with its progress in the row and a way to cancel it. The
// archive is independent of the local copy.
#pragma once

#include "core/channel.hpp"
#include "core/channel_pump.hpp"
#include "core/gobj.hpp"
#include "core/job/handle.hpp"
#include "core/worker.hpp"
#include "localdata/export/client.hpp"
#include "localdata/export/download.hpp"
#include "page/common/credential.hpp"

#include <adwaita.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

namespace quendry::window::settings::privacy {

using core::gobj::Ref;

inline constexpr const char* EXPORT_FILE_NAME = "quendry-data-json.zip";

// The row and its three suffixes; the suffixes stay hidden while no export
// runs. The copy group places `row`.
struct ExportRowWidgets {
    Ref<AdwActionRow> row;
    Ref<GtkProgressBar> progress;
    Ref<GtkLabel> progress_label;
    Ref<GtkButton> cancel;
};

ExportRowWidgets build_export_row();

struct ExportController {
    core::gobj::WeakRef<AdwApplicationWindow> window;
    ExportRowWidgets widgets;
    Ref<AdwToastOverlay> toasts;

    std::optional<localdata::export_::ExportClient> client;
    page::common::CredentialCell credential;
    // An export runs exactly while a handle is held.
    std::optional<core::job::JobHandle> job;

    core::ProvisioningWorker worker;
    core::channel::Sender<localdata::export_::ExportMessage> results;
    std::unique_ptr<core::channel::Pump> pump;
};

using ExportRef = std::shared_ptr<ExportController>;

// Without a usable API address nothing is wired and the row does nothing.
ExportRef build_export_controller(AdwApplicationWindow* window, const ExportRowWidgets& widgets,
    AdwToastOverlay* toasts, page::common::CredentialCell credential, std::optional<std::string_view> api_base_url);

// "Export a copy…" activated: the save dialog, unless an export runs.
void export_activated(const ExportRef& controller);
void on_export_file_chosen(const ExportRef& controller, const std::filesystem::path& path);
void set_export_running(ExportController& controller, bool running);
void apply_export_message(ExportController& controller, localdata::export_::ExportMessage message);
void cancel_export(ExportController& controller);
// Application shutdown: the progress timer goes.
void remove_export_pump(ExportController& controller);

} // namespace quendry::window::settings::privacy
