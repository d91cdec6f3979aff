// The local copy's controller on the "Local data and agents" subpage: the
// copy and MCP switches over local-data.json, learning the namespace,
// refreshing the copy, turning it off, moving it and deleting it, and what
// the page shows of all that. Everything here runs on the main thread; the
// namespace job, the refresh and the move's staging run on its worker and
// come back through its channel.
#pragma once

#include "core/channel.hpp"
#include "core/channel_pump.hpp"
#include "core/gobj.hpp"
#include "core/job/handle.hpp"
#include "core/worker.hpp"
#include "localdata/export/client.hpp"
#include "localdata/export/copy/layout.hpp"
#include "localdata/export/copy/relocate/plan.hpp"
#include "localdata/export/refresh.hpp"
#include "page/common/credential.hpp"
#include "page/settings/privacy/namespace_job.hpp"
#include "storage/local_data.hpp"
#include "window/settings/view.hpp"

#include <adwaita.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace quendry::window::settings::privacy {

namespace export_ = localdata::export_;
namespace relocate = localdata::export_::copy::relocate;

struct NamespaceLoaded {
    page::settings::privacy::NamespaceOutcome outcome;
    std::uint64_t request = 0;
    bool turned_on = false;
};

// `job` names the submission that sent it: only the job the controller
// still holds may end its busy state.
struct RefreshDone {
    std::uint64_t job = 0;
    export_::RefreshFinished finished;
};

struct RemoveFailureShown {
    std::string text;
    std::filesystem::path path;
};

struct CopyRemoved {
    std::optional<RemoveFailureShown> failure;
};

struct MoveDone {
    std::uint64_t job = 0;
    relocate::MoveStaged staged;
};

using LocalCopyMessage = std::variant<NamespaceLoaded, RefreshDone, CopyRemoved, MoveDone>;

// What the folder chooser ended with.
struct ChooserDismissed { };
struct ChooserFailed { };
struct ChosenRemote { };
using FolderChoice = std::variant<ChooserDismissed, ChooserFailed, ChosenRemote, std::filesystem::path>;

struct PrivacyController : std::enable_shared_from_this<PrivacyController> {
    core::gobj::WeakRef<AdwApplicationWindow> window;
    Ref<AdwToastOverlay> toasts;
    LocalDataWidgets widgets;
    Ref<GSimpleAction> refresh_action;

    export_::copy::LocalDirs dirs;
    std::optional<export_::ExportClient> client;
    page::common::CredentialCell credential;
    std::optional<std::string> namespace_;
    export_::SharedCounter request_counter = std::make_shared<std::atomic<std::uint64_t>>(0);
    export_::SharedCounter sign_in_counter;

    core::job::JobHandle job;
    // Which submission `job` holds; zero when none.
    std::uint64_t held_job = 0;
    std::uint64_t last_job = 0;
    bool busy = false;
    bool loading_namespace = false;
    bool moving = false;
    bool copy_switch_guard = false;
    bool mcp_switch_guard = false;

    core::ProvisioningWorker worker;
    core::channel::Sender<LocalCopyMessage> results;
    std::unique_ptr<core::channel::Pump> pump;

    // Replaceable so tests see what would open without a file manager.
    std::function<void(const std::filesystem::path&)> open_in_files;
    std::function<std::chrono::system_clock::time_point()> now = [] { return std::chrono::system_clock::now(); };
    // The open deletion dialog and the newest toast, so tests can reach them.
    core::gobj::WeakRef<AdwAlertDialog> delete_dialog;
    core::gobj::WeakRef<AdwToast> last_toast;
};

using PrivacyRef = std::shared_ptr<PrivacyController>;

// Adds win.refresh-local-data to `actions` and wires the subpage. Without a
// usable API address the controls stay as built and do nothing.
PrivacyRef build_controller(AdwApplicationWindow* window, GActionMap* actions, const LocalDataWidgets& widgets,
    AdwToastOverlay* toasts, page::common::CredentialCell credential, export_::SharedCounter sign_in_counter,
    std::optional<std::string> api_base_url);
void shutdown_controller(PrivacyController& privacy);

void load_copy_state(PrivacyController& privacy, bool turned_on);
void start_refresh(PrivacyController& privacy);
void turn_copy_off(PrivacyController& privacy);
void render_copy_page(PrivacyController& privacy);
void handle_message(PrivacyController& privacy, LocalCopyMessage message);
// Takes every waiting result now; the pump does the same every 100 ms.
void copy_switch_changed(PrivacyController& privacy);
void mcp_switch_changed(PrivacyController& privacy);
void refresh_activated(PrivacyController& privacy);

// Changes the namespace's record in local-data.json; false when saving failed.
bool update_record(const PrivacyController& privacy, const storage::LocalDataChange& change);

void show_copy_files(PrivacyController& privacy);
void open_folder(PrivacyController& privacy, const std::filesystem::path& path);
void show_remove_failure(PrivacyController& privacy, const RemoveFailureShown& failure);
// A toast over the window; with a folder, its "Show files" button opens it.
void toast(PrivacyController& privacy, const std::string& title,
    const std::optional<std::filesystem::path>& folder = std::nullopt);

// Choosing the copy's folder.
void choose_copy_folder(const PrivacyRef& privacy);
void on_copy_folder_chosen(PrivacyController& privacy, const FolderChoice& choice);
void start_relocation(PrivacyController& privacy, const std::optional<std::filesystem::path>& folder);
void relocation_failure_toast(PrivacyController& privacy, relocate::RelocateFailure failure);
void handle_move_staged(PrivacyController& privacy, MoveDone& done);

// Deleting the copy.
void confirm_delete_copy(const PrivacyRef& privacy);
void on_delete_copy_response(PrivacyController& privacy, std::string_view response);

} // namespace quendry::window::settings::privacy
