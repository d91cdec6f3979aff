/*
 * Runs the Privacy page's local copy: a copy switch, an MCP switch, a refresh action and folder
 * rows, all backed by a per-namespace record in the config directory. User actions are handled on
 * the main thread, and slow work such as learning the namespace or refreshing the copy goes to a
 * worker. Results come back as LocalCopyMessage values through a channel whose pump calls
 * handle_message. Each switch change bumps a shared request counter so answers to older requests
 * are set aside, and a job serial guards refresh answers against replaced jobs. Most paths end in
 * render_copy_page, which rebuilds the rows from the stored record.
 */
#include "window/settings/privacy/controller.hpp"

#include "core/channel_pump.hpp"
#include "core/job/submit.hpp"
#include "core/main_thread.hpp"
#include "localdata/export/copy/delete.hpp"
#include "localdata/export/copy/open.hpp"
#include "page/settings/privacy/copy_texts.hpp"
#include "storage/local_data.hpp"
#include "window/ui_glue/launch.hpp"
#include "window/ui_glue/toast.hpp"

#include <string>

namespace quendry::window::settings::privacy {

using core::gobj::connect;
namespace texts = page::settings::privacy;

namespace {

std::uint64_t current_request(const PrivacyController& privacy)
{
    // The counter is shared and read atomically. A result carrying an older value belongs to a
    // request that a later switch change superseded.
    return privacy.request_counter->load();
}

localdata::NamespaceRecord load_record(const PrivacyController& privacy)
{
    // Read afresh from the config directory on every call, so the view follows the file. The
    // caller must have namespace_ set, because it is dereferenced here.
    return storage::local_data_entry_str(privacy.dirs.config_dir, *privacy.namespace_);
}

void record_copy_enabled(const PrivacyController& privacy, bool enabled)
{
    (void)update_record(privacy, [enabled](localdata::NamespaceRecord& record) { record.copy_enabled = enabled; });
}

// The guard makes the notify handlers return early while the program itself moves the switch.
void set_switch(AdwSwitchRow* row, bool& guard, bool on)
{
    guard = true;
    adw_switch_row_set_active(row, on);
    guard = false;
}

void set_refresh_enabled(PrivacyController& privacy, bool enabled)
{
    if (privacy.refresh_action) g_simple_action_set_enabled(privacy.refresh_action.get(), enabled);
}

void set_copy_subtitle(PrivacyController& privacy, const std::string& text)
{
    adw_action_row_set_subtitle(privacy.widgets.copy.get(), text.c_str());
}

void post(PrivacyController& privacy, LocalCopyMessage message)
{
    privacy.results.send(std::move(message));
}

// Hands the job over to the controller; a job it held before is cancelled.
std::uint64_t next_job(PrivacyController& privacy)
{
    // Serials start at 1, so a held_job of 0 matches no job.
    return ++privacy.last_job;
}

void hold_job(PrivacyController& privacy, std::uint64_t serial, core::job::JobHandle handle)
{
    privacy.job = std::move(handle);
    privacy.held_job = serial;
}

void drop_job(PrivacyController& privacy)
{
    // An empty handle replaces the old one, and held_job 0 matches no serial, so a late answer
    // from the old job is ignored.
    privacy.job = core::job::JobHandle();
    privacy.held_job = 0;
}

// The sync time of the generation a refresh just wrote, as current.json has it.
std::string synced_at_of(const PrivacyController& privacy, const std::string& generation)
{
    auto current = export_::copy::read_current(privacy.dirs.copy_root);
    // If current.json cannot be read or names another generation, the present time formatted as a
    // sync time is used instead.
    if (current && current->namespace_ == generation) return current->updatedAt;
    return export_::sync_time_text(privacy.now());
}

void apply_namespace(PrivacyController& privacy, NamespaceLoaded& message)
{
    // Cleared before the request check, so even a stale answer lets load_copy_state run again.
    privacy.loading_namespace = false;
    if (message.request != current_request(privacy)) return;
    if (!message.outcome) {
        set_copy_subtitle(privacy, texts::namespace_error_text(message.outcome.error()));
        return;
    }
    privacy.namespace_ = *message.outcome;
    // The copy is recorded as enabled only if the switch is still on when the answer arrives.
    if (message.turned_on && adw_switch_row_get_active(privacy.widgets.copy_switch.get()))
        record_copy_enabled(privacy, true);
    render_copy_page(privacy);
    // A load started by turning the switch on goes straight into the first refresh.
    if (message.turned_on) start_refresh(privacy);
}

void apply_refresh(PrivacyController& privacy, RefreshDone& done)
{
    // A late answer of a job already replaced leaves the newer job alone.
    if (done.job != privacy.held_job) return;
    // Only the held job's answer clears busy and drops the handle. The immediate failures that
    // start_refresh posts carry a held serial too, so they also pass.
    privacy.busy = false;
    drop_job(privacy);
    auto& finished = done.finished;
    // A switch change since the refresh began makes this result stale. The page is only redrawn
    // from the record, and nothing is saved.
    if (finished.request != current_request(privacy)) {
        if (privacy.namespace_) render_copy_page(privacy);
        return;
    }
    if (!finished.outcome) {
        set_refresh_enabled(privacy, true);
        // The failure text is built from the row's current subtitle and the error, and a missing
        // subtitle counts as empty.
        const char* now = adw_action_row_get_subtitle(privacy.widgets.copy.get());
        set_copy_subtitle(privacy, texts::failed_refresh_row_text(now ? now : "", finished.outcome.error()));
        // The rows a refresh made unusable come back.
        gtk_widget_set_sensitive(GTK_WIDGET(privacy.widgets.choose_folder.get()), TRUE);
        gtk_widget_set_sensitive(GTK_WIDGET(privacy.widgets.use_default_folder.get()), TRUE);
        return;
    }
    // A result for a namespace other than the current one is not recorded.
    if (!privacy.namespace_ || *privacy.namespace_ != finished.namespace_) return;
    const auto& outcome = *finished.outcome;
    // The record's copy facts come from the refresh: the sync time of its generation, the file and
    // byte counts, and the skipped entries.
    storage::CopyFacts facts {synced_at_of(privacy, outcome.generation), outcome.files, outcome.bytes, outcome.skipped};
    (void)update_record(privacy, [&](localdata::NamespaceRecord& record) {
        record = storage::record_copy_sync(record, facts, outcome.generation);
    });
    render_copy_page(privacy);
    // A note appears only when skipped_entries_note returns one for the skipped count.
    if (auto note = texts::skipped_entries_note(outcome.skipped)) toast(privacy, *note);
}

void apply_removed(PrivacyController& privacy, CopyRemoved& removed)
{
    // A removal failure becomes a toast with a Show files button for its path. The page is then
    // redrawn if a namespace is known.
    if (removed.failure) show_remove_failure(privacy, *removed.failure);
    if (privacy.namespace_) render_copy_page(privacy);
}

} // namespace

PrivacyRef build_controller(AdwApplicationWindow* window, GActionMap* actions, const LocalDataWidgets& widgets,
    AdwToastOverlay* toasts, page::common::CredentialCell credential, export_::SharedCounter sign_in_counter,
    std::optional<std::string> api_base_url)
{
    core::assert_main_thread();
    auto privacy = std::make_shared<PrivacyController>();
    privacy->window = core::gobj::WeakRef<AdwApplicationWindow>(window);
    if (toasts) privacy->toasts = Ref<AdwToastOverlay>::retain(toasts);
    privacy->widgets = widgets;
    privacy->credential = std::move(credential);
    // Without a shared sign-in counter a fresh epoch is made, so refresh inputs always have one to
    // watch.
    privacy->sign_in_counter = sign_in_counter ? std::move(sign_in_counter) : page::common::new_credential_epoch();
    std::string_view name(REFRESH_LOCAL_DATA_ACTION);
    // The action is added to the map under a bare name: as many leading characters as "win." has
    // are cut, so "win.x" would become "x".
    name.remove_prefix(std::string_view("win.").size());
    privacy->refresh_action = Ref<GSimpleAction>::adopt(g_simple_action_new(std::string(name).c_str(), nullptr));
    // Starts disabled. render_copy_page enables it once a namespace is known and no refresh is
    // running.
    g_simple_action_set_enabled(privacy->refresh_action.get(), FALSE);
    if (actions) g_action_map_add_action(actions, G_ACTION(privacy->refresh_action.get()));
    // Until the namespace is known there is no stored state for it to show.
    gtk_widget_set_sensitive(GTK_WIDGET(widgets.mcp_switch.get()), FALSE);
    gtk_widget_set_visible(GTK_WIDGET(widgets.show_files.get()), FALSE);
    gtk_widget_set_visible(GTK_WIDGET(widgets.use_default_folder.get()), FALSE);

    privacy->client = export_::new_client(std::move(api_base_url));
    // Without an API client no request can run. The copy rows are disabled, and no worker, channel
    // or handlers are set up.
    if (!privacy->client) {
        for (GtkWidget* row : {GTK_WIDGET(widgets.copy_switch.get()), GTK_WIDGET(widgets.choose_folder.get()),
                 GTK_WIDGET(widgets.delete_copy.get())})
            gtk_widget_set_sensitive(row, FALSE);
        return privacy;
    }
    privacy->dirs = export_::copy::local_dirs_from_env();
    // Captures a weak window, so opening a folder after the window is gone passes a null parent.
    privacy->open_in_files = [weak = privacy->window, overlay = privacy->toasts](const std::filesystem::path& path) {
        auto w = weak.upgrade();
        ui_glue::open_folder(w ? GTK_WINDOW(w.get()) : nullptr, overlay.get(), path);
    };
    privacy->worker = core::spawn_worker();
    auto [sender, receiver] = core::channel::make_channel<LocalCopyMessage>();
    privacy->results = std::move(sender);
    std::weak_ptr<PrivacyController> weak = privacy;
    // The pump delivers worker results on the main loop every PAGE_PUMP_MS. Once the controller is
    // gone, the weak pointer makes each message do nothing.
    privacy->pump = core::channel::start_pump<LocalCopyMessage>(
        std::move(receiver), core::channel::PAGE_PUMP_MS, [weak](LocalCopyMessage message) {
            if (auto p = weak.lock()) handle_message(*p, std::move(message));
        });

    // Each time the page toolbar is mapped, the namespace is loaded without turning the copy on.
    // load_copy_state ignores calls while a load is running.
    connect<void(GtkWidget*)>(GTK_WIDGET(widgets.toolbar.get()), "map", [weak](GtkWidget*) {
        if (auto p = weak.lock()) load_copy_state(*p, false);
    });
    connect<void(GObject*, GParamSpec*)>(widgets.copy_switch.get(), "notify::active", [weak](GObject*, GParamSpec*) {
        if (auto p = weak.lock()) copy_switch_changed(*p);
    });
    connect<void(GObject*, GParamSpec*)>(widgets.mcp_switch.get(), "notify::active", [weak](GObject*, GParamSpec*) {
        if (auto p = weak.lock()) mcp_switch_changed(*p);
    });
    connect<void(GSimpleAction*, GVariant*)>(
        privacy->refresh_action.get(), "activate", [weak](GSimpleAction*, GVariant*) {
            if (auto p = weak.lock()) refresh_activated(*p);
        });
    connect<void(AdwActionRow*)>(widgets.choose_folder.get(), "activated", [weak](AdwActionRow*) {
        if (auto p = weak.lock()) choose_copy_folder(p);
    });
    connect<void(AdwActionRow*)>(widgets.use_default_folder.get(), "activated", [weak](AdwActionRow*) {
        if (auto p = weak.lock()) start_relocation(*p, std::nullopt);
    });
    connect<void(AdwActionRow*)>(widgets.show_files.get(), "activated", [weak](AdwActionRow*) {
        if (auto p = weak.lock()) show_copy_files(*p);
    });
    connect<void(AdwActionRow*)>(widgets.delete_copy.get(), "activated", [weak](AdwActionRow*) {
        if (auto p = weak.lock()) confirm_delete_copy(p);
    });
    return privacy;
}

void shutdown_controller(PrivacyController& privacy)
{
    core::assert_main_thread();
    drop_job(privacy);
    // Resetting the pump stops the delivery of further worker results.
    privacy.pump = {};
}

void copy_switch_changed(PrivacyController& privacy)
{
    core::assert_main_thread();
    if (privacy.copy_switch_guard) return;
    // Every user change bumps the request, which makes pending namespace loads and refreshes
    // stale.
    privacy.request_counter->fetch_add(1);
    if (!adw_switch_row_get_active(privacy.widgets.copy_switch.get())) {
        turn_copy_off(privacy);
        return;
    }
    // Turning the copy on before the namespace is known loads it first. apply_namespace then
    // records the choice and starts the refresh.
    if (!privacy.namespace_) {
        load_copy_state(privacy, true);
        return;
    }
    record_copy_enabled(privacy, true);
    start_refresh(privacy);
}

void mcp_switch_changed(PrivacyController& privacy)
{
    core::assert_main_thread();
    if (privacy.mcp_switch_guard) return;
    privacy.request_counter->fetch_add(1);
    if (!privacy.namespace_) return;
    bool on = adw_switch_row_get_active(privacy.widgets.mcp_switch.get());
    // When the save works, the switch stays as the user set it.
    if (update_record(privacy, [on](localdata::NamespaceRecord& record) { record.mcp_enabled = on; })) return;
    // The switch never claims what the file does not say: agents read the file.
    bool stored = load_record(privacy).mcp_enabled;
    set_switch(privacy.widgets.mcp_switch.get(), privacy.mcp_switch_guard, stored);
    toast(privacy,
        stored ? "Couldn't turn the MCP server off. Local agents can still read your copy."
               : "Couldn't turn the MCP server on.");
}

void refresh_activated(PrivacyController& privacy)
{
    core::assert_main_thread();
    if (!privacy.namespace_) {
        load_copy_state(privacy, true);
        return;
    }
    start_refresh(privacy);
}

void load_copy_state(PrivacyController& privacy, bool turned_on)
{
    core::assert_main_thread();
    // The call does nothing while a load is already running or when there is no client.
    if (privacy.loading_namespace || !privacy.client) return;
    auto request = current_request(privacy);
    // Without a credential the failure is posted through the channel, so it goes down the same
    // path as a worker answer.
    if (!*privacy.credential) {
        post(privacy, NamespaceLoaded {std::unexpected(texts::NamespaceFailure::no_credential()), request, turned_on});
        return;
    }
    privacy.loading_namespace = true;
    // A sweep is allowed only while no refresh is running.
    texts::NamespaceInputs inputs {.client = *privacy.client,
        .credential = **privacy.credential,
        .dirs = privacy.dirs,
        .sweep_allowed = !privacy.busy};
    core::job::submit_plain<LocalCopyMessage>(privacy.worker, privacy.results,
        [inputs = std::move(inputs), request, turned_on](const core::CancelToken& cancel) -> LocalCopyMessage {
            return NamespaceLoaded {texts::learn_namespace(inputs, cancel), request, turned_on};
        });
}

void start_refresh(PrivacyController& privacy)
{
    core::assert_main_thread();
    // Only one refresh runs at a time. busy stays set until apply_refresh sees the held serial.
    if (privacy.busy || !privacy.namespace_ || !privacy.client) return;
    const auto& ns = *privacy.namespace_;
    auto request = current_request(privacy);
    auto copy = export_::copy::open_copy(privacy.dirs, ns);
    // A chosen folder that has gone missing fails without a worker job. A serial is still taken
    // and held and busy is set, so the posted RefreshDone passes apply_refresh's check and clears
    // busy.
    if (copy.place.chosen && !copy.folder_exists) {
        auto serial = next_job(privacy);
        privacy.held_job = serial;
        privacy.busy = true;
        post(privacy,
            RefreshDone {serial,
                {ns, std::unexpected(export_::CopyRefreshError::of(export_::CopyRefreshError::Kind::Unavailable)),
                    request}});
        return;
    }
    // A missing credential fails the same way, with the signed-out kind.
    if (!*privacy.credential) {
        auto serial = next_job(privacy);
        privacy.held_job = serial;
        privacy.busy = true;
        post(privacy,
            RefreshDone {serial,
                {ns, std::unexpected(export_::CopyRefreshError::of(export_::CopyRefreshError::Kind::SignedOut)),
                    request}});
        return;
    }
    privacy.busy = true;
    set_refresh_enabled(privacy, false);
    // The folder rows stay disabled while the copy is written. apply_refresh re-enables them on
    // failure, and render_copy_page does so on success.
    gtk_widget_set_sensitive(GTK_WIDGET(privacy.widgets.choose_folder.get()), FALSE);
    gtk_widget_set_sensitive(GTK_WIDGET(privacy.widgets.use_default_folder.get()), FALSE);
    // Besides the request it answers, the refresh gets the stored location to expect and a watch
    // on the sign-in counter.
    export_::RefreshInputs inputs {.client = *privacy.client,
        .credential = **privacy.credential,
        .dirs = privacy.dirs,
        .namespace_ = ns,
        .expected_location = load_record(privacy).location,
        .sign_in = export_::CounterWatch::of(privacy.sign_in_counter),
        .request = request};
    auto serial = next_job(privacy);
    auto handle = core::job::submit_cancellable<LocalCopyMessage>(privacy.worker, privacy.results,
        [inputs = std::move(inputs), serial](const core::CancelToken& cancel) mutable -> LocalCopyMessage {
            return RefreshDone {serial, export_::refresh_local_copy(std::move(inputs), cancel)};
        });
    // The handle is held under its serial, so drop_job or a newer job makes this answer stale.
    hold_job(privacy, serial, std::move(handle));
}

void turn_copy_off(PrivacyController& privacy)
{
    core::assert_main_thread();
    if (!privacy.namespace_) return;
    // The cancelled job sends nothing; a late answer is no longer held.
    drop_job(privacy);
    privacy.busy = false;
    // The copy is deleted, and the record is cleared whether or not that worked. A failed deletion
    // is then reported with its path.
    auto copy = export_::copy::open_copy(privacy.dirs, *privacy.namespace_);
    auto removed = export_::copy::delete_copy(copy, false);
    (void)update_record(privacy, [](localdata::NamespaceRecord& record) {
        record.copy_enabled = false;
        record = storage::clear_copy_facts(record);
    });
    if (!removed) {
        show_remove_failure(privacy, {localdata::describe_remove_failure(removed.error()), removed.error().path});
    }
    render_copy_page(privacy);
}

void render_copy_page(PrivacyController& privacy)
{
    core::assert_main_thread();
    if (!privacy.namespace_) return;
    auto& w = privacy.widgets;
    auto record = load_record(privacy);
    // The switches are set from the stored record under their guards, so rendering never fires the
    // change handlers.
    set_switch(w.copy_switch.get(), privacy.copy_switch_guard, record.copy_enabled);
    set_switch(w.mcp_switch.get(), privacy.mcp_switch_guard, record.mcp_enabled);
    gtk_widget_set_sensitive(GTK_WIDGET(w.mcp_switch.get()), TRUE);

    auto copy = export_::copy::open_copy(privacy.dirs, *privacy.namespace_);
    texts::LocationState location {.moving = privacy.moving,
        .chosen = copy.place.chosen,
        .folder_exists = copy.folder_exists,
        .path = relocate::folder_text(copy.place.chosen ? copy.place.folder : privacy.dirs.copy_root)};
    adw_action_row_set_subtitle(w.location.get(), texts::location_text(location).c_str());

    // Show files appears only when a copy folder exists. Use default folder appears only when a
    // custom folder was chosen.
    gtk_widget_set_visible(GTK_WIDGET(w.show_files.get()), export_::copy::existing_copy_folder(copy).has_value());
    gtk_widget_set_visible(GTK_WIDGET(w.use_default_folder.get()), copy.place.chosen);

    // During a move, the copy switch, Show files and Delete are insensitive. While a refresh runs,
    // the folder rows and the refresh action are.
    for (GtkWidget* row :
        {GTK_WIDGET(w.copy_switch.get()), GTK_WIDGET(w.show_files.get()), GTK_WIDGET(w.delete_copy.get())})
        gtk_widget_set_sensitive(row, !privacy.moving);
    for (GtkWidget* row : {GTK_WIDGET(w.choose_folder.get()), GTK_WIDGET(w.use_default_folder.get())})
        gtk_widget_set_sensitive(row, !privacy.busy);
    set_refresh_enabled(privacy, !privacy.busy);

    set_copy_subtitle(privacy, texts::copy_row_text(record, privacy.now()));
}

// Failures to save are not shown by most callers: the next render reads what
// the file holds.
bool update_record(const PrivacyController& privacy, const storage::LocalDataChange& change)
{
    // Without a namespace there is no record to write, so false is returned.
    if (!privacy.namespace_) return false;
    return storage::update_local_data_entry(privacy.dirs.config_dir, *privacy.namespace_, change).has_value();
}

void handle_message(PrivacyController& privacy, LocalCopyMessage message)
{
    core::assert_main_thread();
    std::visit(
        [&](auto& m) {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, NamespaceLoaded>) {
                apply_namespace(privacy, m);
            } else if constexpr (std::is_same_v<T, RefreshDone>) {
                apply_refresh(privacy, m);
            } else if constexpr (std::is_same_v<T, CopyRemoved>) {
                apply_removed(privacy, m);
            } else {
                // Any other message type goes to handle_move_staged.
                handle_move_staged(privacy, m);
            }
        },
        message);
}

void show_copy_files(PrivacyController& privacy)
{
    core::assert_main_thread();
    if (!privacy.namespace_) return;
    auto copy = export_::copy::open_copy(privacy.dirs, *privacy.namespace_);
    // Nothing opens when no copy folder exists.
    if (auto folder = export_::copy::existing_copy_folder(copy)) open_folder(privacy, *folder);
}

void open_folder(PrivacyController& privacy, const std::filesystem::path& path)
{
    core::assert_main_thread();
    std::error_code error;
    // With the error_code overload, a failing check counts as missing and throws nothing, so the
    // toast is shown.
    if (!std::filesystem::exists(path, error)) {
        toast(privacy, ui_glue::FOLDER_UNAVAILABLE_TOAST);
        return;
    }
    if (privacy.open_in_files) privacy.open_in_files(path);
}

void toast(PrivacyController& privacy, const std::string& title, const std::optional<std::filesystem::path>& folder)
{
    core::assert_main_thread();
    if (!privacy.toasts) return;
    auto* shown = ui_glue::plain_toast(title);
    if (folder) {
        // With a folder, the toast gets a Show files button that opens it.
        adw_toast_set_button_label(shown, "Show files");
        // The toast may outlive the page's controller; it then opens nothing.
        connect<void(AdwToast*)>(shown, "button-clicked", [weak = privacy.weak_from_this(), path = *folder](AdwToast*) {
            if (auto p = weak.lock()) open_folder(*p, path);
        });
    }
    privacy.last_toast = core::gobj::WeakRef<AdwToast>(shown);
    adw_toast_overlay_add_toast(privacy.toasts.get(), shown);
}

void show_remove_failure(PrivacyController& privacy, const RemoveFailureShown& failure)
{
    // The failure's path goes along, so the toast offers Show files for it.
    toast(privacy, texts::remove_failure_title(failure.text), failure.path);
}

} // namespace quendry::window::settings::privacy
