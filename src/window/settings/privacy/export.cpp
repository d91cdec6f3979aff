/*
 * Runs the "Export a copy…" row. Activating it opens a save dialog, and a chosen local path starts
 * a download job on the controller's worker. The job's progress and finish messages come back
 * through a per-export channel, whose pump applies them to the row's bar and label. The optional
 * job handle is the one mark of a running export: it gates new starts, stale messages and
 * cancelling. Finishing or cancelling drops the handle, hides the suffixes and ends with a toast.
 */
#include "window/settings/privacy/export.hpp"

#include "core/channel_pump.hpp"
#include "core/main_thread.hpp"
#include "page/settings/export_progress.hpp"
#include "window/ui_glue/kit.hpp"
#include "window/ui_glue/rows.hpp"
#include "window/ui_glue/toast.hpp"

#include <string>
#include <type_traits>
#include <utility>

namespace quendry::window::settings::privacy {

using core::gobj::connect;
namespace ex = localdata::export_;

namespace {

constexpr const char* NOT_SIGNED_IN_TOAST = "This device is no longer signed in.";
constexpr const char* STARTING_TEXT = "Starting…";

void toast(ExportController& controller, const std::string& text)
{
    ui_glue::show_toast(controller.toasts.get(), text);
}

// The dialog's completion runs after the person chose; the controller may be
// gone by then.
struct SaveDialogContext {
    std::weak_ptr<ExportController> controller;
};

void on_save_chosen(GObject* source, GAsyncResult* result, gpointer data)
{
    // Takes back ownership of the context allocated in export_activated, so it is freed on every
    // return below.
    std::unique_ptr<SaveDialogContext> context(static_cast<SaveDialogContext*>(data));
    core::gobj::ErrorPtr error;
    auto file = Ref<GFile>::adopt(gtk_file_dialog_save_finish(GTK_FILE_DIALOG(source), result, error.out()));
    // Cancelled or failed: nothing to say.
    if (!file) return;
    core::gobj::GStr path(g_file_get_path(file.get()));
    // A file with no local path, such as a remote location, is dropped silently too.
    if (!path) return;
    if (auto controller = context->controller.lock()) on_export_file_chosen(controller, path.get());
}

void show_progress(ExportController& controller, const ex::DownloadProgress& progress)
{
    auto* bar = controller.widgets.progress.get();
    // An unknown expected size makes the bar pulse; otherwise the fraction is set only when
    // export_progress_fraction yields one.
    if (!progress.expected) {
        gtk_progress_bar_pulse(bar);
    } else if (auto fraction = page::settings::export_progress_fraction(progress.received, progress.expected)) {
        gtk_progress_bar_set_fraction(bar, *fraction);
    }
    auto text = page::settings::export_progress_text(progress.received, progress.expected);
    gtk_label_set_text(controller.widgets.progress_label.get(), text.c_str());
}

void show_finished(ExportController& controller, const ex::DownloadFinished& finished)
{
    // The handle is dropped first, so any message still queued after the finish is discarded by
    // apply_export_message.
    controller.job.reset();
    set_export_running(controller, false);
    if (finished.outcome) {
        toast(controller, "Export complete");
    } else {
        toast(controller, "Export failed: " + finished.outcome.error());
    }
}

// Each export gets its own channel: what a cancelled export had already
// queued goes with the old one and never reaches the next export's row.
void open_channel(const ExportRef& controller)
{
    auto [sender, receiver] = core::channel::make_channel<ex::ExportMessage>();
    controller->results = std::move(sender);
    std::weak_ptr<ExportController> weak = controller;
    // The pump holds only a weak pointer, so it never keeps the controller alive, and messages
    // arriving after the controller is destroyed are dropped.
    controller->pump = core::channel::start_pump<ex::ExportMessage>(
        std::move(receiver), core::channel::PAGE_PUMP_MS, [weak](ex::ExportMessage message) {
            if (auto c = weak.lock()) apply_export_message(*c, std::move(message));
        });
}

} // namespace

ExportRowWidgets build_export_row()
{
    ExportRowWidgets w;
    auto* row = ui_glue::go_next_row("Export a copy…");
    gtk_widget_set_name(GTK_WIDGET(row), "export-copy");

    auto* bar = GTK_PROGRESS_BAR(gtk_progress_bar_new());
    gtk_widget_set_size_request(GTK_WIDGET(bar), 80, -1);
    auto* label = ui_glue::styled_label("", {.wrap = false, .classes = {"dim-label"}});
    auto* cancel = GTK_BUTTON(gtk_button_new_with_label("Cancel"));
    // All three suffixes start hidden; set_export_running shows them while an export runs.
    for (auto* suffix : {GTK_WIDGET(bar), GTK_WIDGET(label), GTK_WIDGET(cancel)}) {
        gtk_widget_set_valign(suffix, GTK_ALIGN_CENTER);
        gtk_widget_set_visible(suffix, FALSE);
        adw_action_row_add_suffix(row, suffix);
    }
    w.row = Ref<AdwActionRow>::sink(row);
    w.progress = core::gobj::retain(bar);
    w.progress_label = core::gobj::retain(label);
    w.cancel = core::gobj::retain(cancel);
    return w;
}

ExportRef build_export_controller(AdwApplicationWindow* window, const ExportRowWidgets& widgets,
    AdwToastOverlay* toasts, page::common::CredentialCell credential, std::optional<std::string_view> api_base_url)
{
    core::assert_main_thread();
    auto controller = std::make_shared<ExportController>();
    controller->window = core::gobj::WeakRef<AdwApplicationWindow>(window);
    controller->widgets = widgets;
    if (toasts) controller->toasts = Ref<AdwToastOverlay>::retain(toasts);
    controller->credential = std::move(credential);
    std::optional<std::string> base;
    if (api_base_url) base = std::string(*api_base_url);
    // new_client gives nothing for an unusable base address. The controller then comes back with
    // no worker, channel or signal handlers, so the row does nothing.
    controller->client = ex::new_client(base);
    if (!controller->client) return controller;

    controller->worker = core::spawn_worker();
    open_channel(controller);
    std::weak_ptr<ExportController> weak = controller;
    connect<void(AdwActionRow*)>(widgets.row.get(), "activated", [weak](AdwActionRow*) {
        if (auto c = weak.lock()) export_activated(c);
    });
    connect<void(GtkButton*)>(widgets.cancel.get(), "clicked", [weak](GtkButton*) {
        if (auto c = weak.lock()) cancel_export(*c);
    });
    return controller;
}

void export_activated(const ExportRef& controller)
{
    core::assert_main_thread();
    if (controller->job || !controller->client) return;
    auto window = controller->window.upgrade();
    auto dialog = Ref<GtkFileDialog>::adopt(gtk_file_dialog_new());
    gtk_file_dialog_set_initial_name(dialog.get(), EXPORT_FILE_NAME);
    // From here the heap context belongs to on_save_chosen. Without a live window the dialog has
    // no parent.
    gtk_file_dialog_save(dialog.get(), window ? GTK_WINDOW(window.get()) : nullptr, nullptr, on_save_chosen,
        new SaveDialogContext {controller});
}

void on_export_file_chosen(const ExportRef& controller, const std::filesystem::path& path)
{
    core::assert_main_thread();
    auto& c = *controller;
    // Checked again because the dialog completes later, and a second dialog opened in the meantime
    // may already have started an export.
    if (c.job || !c.client) return;
    // Both the cell and what it holds must be set; otherwise the person is told they are signed
    // out and nothing starts.
    if (!c.credential || !*c.credential) {
        toast(c, NOT_SIGNED_IN_TOAST);
        return;
    }
    // The row shows its running state before the job is submitted, so the first progress message
    // lands on visible widgets.
    set_export_running(c, true);
    // The channel is replaced before submitting, so the new job sends into its own channel and not
    // into the previous export's.
    open_channel(controller);
    c.job = ex::submit_download(c.worker, c.results, *c.client, **c.credential, path);
}

void set_export_running(ExportController& controller, bool running)
{
    core::assert_main_thread();
    auto& w = controller.widgets;
    for (auto* suffix : {GTK_WIDGET(w.progress.get()), GTK_WIDGET(w.progress_label.get()), GTK_WIDGET(w.cancel.get())})
        gtk_widget_set_visible(suffix, running);
    // Not made insensitive: that would also turn off its own Cancel suffix.
    // A running export only stops the row from starting another.
    gtk_list_box_row_set_activatable(GTK_LIST_BOX_ROW(w.row.get()), !running);
    // Only starting resets the bar to zero and the label to the starting text; stopping leaves the
    // last values on the hidden widgets.
    if (running) {
        gtk_progress_bar_set_fraction(w.progress.get(), 0.0);
        gtk_label_set_text(w.progress_label.get(), STARTING_TEXT);
    }
}

void apply_export_message(ExportController& controller, ex::ExportMessage message)
{
    core::assert_main_thread();
    // A message of an export that was cancelled in the meantime is stale.
    if (!controller.job) return;
    std::visit(
        [&](const auto& m) {
            using T = std::decay_t<decltype(m)>;
            // Every other alternative goes to show_finished, which only accepts DownloadFinished,
            // so a new message kind will not compile until it is handled here.
            if constexpr (std::is_same_v<T, ex::DownloadProgress>) {
                show_progress(controller, m);
            } else {
                show_finished(controller, m);
            }
        },
        message);
}

void cancel_export(ExportController& controller)
{
    core::assert_main_thread();
    if (!controller.job) return;
    // The handle is cleared before cancelling, so messages the job still sends are dropped as
    // stale.
    auto job = std::exchange(controller.job, std::nullopt);
    job->cancel();
    set_export_running(controller, false);
    toast(controller, "Export cancelled");
}

void remove_export_pump(ExportController& controller)
{
    // Dropping the pump stops its polling, while the sender stays with the controller.
    controller.pump.reset();
}

} // namespace quendry::window::settings::privacy
