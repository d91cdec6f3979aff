/*
 * Connects the local calendar views to the page-level controller that handles consent, reading and
 * forgetting. build_views makes the widgets first, and controller_new later wires their signals to
 * the controller. Every handler reaches the shared LocalSources only through a weak pointer, so
 * the signal closures do not keep it alive. The controller asks for renders through render_soon,
 * which runs them from an idle. Turning the switch on goes through a consent dialog, and only
 * "Allow" in that dialog turns reading on. shutdown stops the controller and clears the tick hook.
 */
#include "window/localsource/controller.hpp"

#include "core/main_thread.hpp"
#include "localdata/export/client.hpp"
#include "storage/dirs.hpp"
#include "storage/installation_id.hpp"
#include "window/ui_glue/alerts.hpp"
#include "window/ui_glue/launch.hpp"

namespace quendry::window::localsource {

namespace {

namespace export_ = localdata::export_;
using Weak = std::weak_ptr<LocalSources>;

constexpr std::string_view CONSENT_HEADING = "Read this computer's calendars?";
constexpr std::string_view CONSENT_BODY
    = "Quendry will read, from the calendars you tick:\n\n"
      "\u2022 the calendar's name\n\u2022 each event's title\n\u2022 when it starts and ends\n\u2022 whether it "
      "repeats\n\n"
      "It does not read who is invited, where an event is, its notes, or its alerts. Nothing from this computer is "
      "sent to Quendry, copied to disk, or given to an agent.\n\n"
      "To offer you the list, Quendry first reads the NAMES of the calendars on this computer. Nothing else is read "
      "until you tick one.";
constexpr std::string_view FORGET_HEADING = "Forget local calendars?";
constexpr std::string_view FORGET_BODY = "This turns off reading this computer's calendars and forgets which ones you "
                                         "picked. Nothing on this computer itself is changed.";

void render_now(const LocalSources& sources)
{
    // Without a controller this does nothing, and the views keep the texts build_page gave them.
    if (sources.controller) render(sources.page, sources.block, sources.controller->view(), sources.tick);
}

// Coalesces the controller's renders into one, after the current signal
// (a calendar's tick rebuilds the very list its row sits in).
void render_soon(const Weak& weak)
{
    auto sources = weak.lock();
    // Returns early if the owner has gone or a render is already queued, so several requests in
    // one signal lead to a single render.
    if (!sources || sources->render_pending) return;
    sources->render_pending = core::gobj::add_idle([weak] {
        // The idle holds only the weak pointer and renders only if LocalSources still exists when
        // it runs.
        if (auto s = weak.lock()) render_now(*s);
        return false;
    });
}

// Presents an alert with "Cancel" (the default, also on closing) and one
// confirming response; `on_confirm` runs only for that one.
void present_alert(const LocalSources& sources, AdwAlertDialog* dialog, std::string_view confirm_id,
    std::string_view confirm_label, ui_glue::ResponseAppearance appearance, std::function<void()> on_confirm)
{
    ui_glue::alert_add_response(dialog, "cancel", "Cancel");
    ui_glue::alert_add_response(dialog, confirm_id, confirm_label);
    ui_glue::alert_set_response_appearance(dialog, confirm_id, appearance);
    ui_glue::alert_set_default_response(dialog, "cancel");
    ui_glue::alert_set_close_response(dialog, "cancel");
    core::gobj::connect<void(AdwAlertDialog*, const char*)>(dialog, "response",
        [id = std::string(confirm_id), on_confirm = std::move(on_confirm)](AdwAlertDialog*, const char* response) {
            // The response string can be null, and any id other than confirm_id, including
            // "cancel" from closing, leaves on_confirm unrun.
            if (response && id == response) on_confirm();
        });
    auto parent = sources.parent.upgrade();
    // If the parent widget has gone, the upgrade yields null and the dialog is presented without a
    // parent.
    adw_dialog_present(ADW_DIALOG(dialog), parent.get());
}

void on_switch_notify_active(const Weak& weak)
{
    core::assert_main_thread();
    auto sources = weak.lock();
    // suppress is true while set_switch moves the switch, so moves made by the program stop here
    // and only the person's flips go on.
    if (!sources || *sources->page.suppress || !sources->controller) return;
    if (adw_switch_row_get_active(sources->page.switch_row.get())) {
        // Only "Allow" turns reading on: the switch waits, off, for the answer.
        set_switch(sources->page, false);
        // The switch is now back off, so cancelling the dialog leaves reading off without any
        // further step.
        ask_consent(sources);
    } else {
        // Turning off needs no confirmation and goes straight to the controller.
        sources->controller->turn_off();
    }
}

page::localsource::LocalSourceDeps real_deps(const ControllerInputs& inputs, export_::ExportClient client)
{
    page::localsource::LocalSourceDeps deps;
    // Without a config directory the controller gets an empty path.
    deps.config_dir = storage::config_dir().value_or(std::filesystem::path {});
    deps.credential = inputs.credential;
    deps.sign_in_counter = inputs.sign_in_counter;
    deps.agenda = inputs.agenda;
    // The client moves into this closure, so every profile fetch reuses it; a failure is turned
    // into its error text.
    deps.fetch_profile = [client = std::move(client)](std::string_view credential,
                             const core::CancelToken& cancel) -> std::expected<nlohmann::json, std::string> {
        auto profile = export_::fetch_profile_json(client, credential, cancel);
        if (!profile) return std::unexpected(export_::export_error_text(profile.error()));
        return std::move(*profile);
    };
    deps.installation_id = []() -> std::expected<std::string, std::string> {
        auto id = storage::load_installation_id();
        // Any failure to load the installation id becomes the PROFILE_UNREADABLE text.
        if (!id) return std::unexpected(std::string(page::localsource::PROFILE_UNREADABLE));
        return std::move(*id);
    };
    return deps;
}

} // namespace

std::shared_ptr<LocalSources> build_views(const std::optional<std::string>& web_base)
{
    auto sources = std::make_shared<LocalSources>();
    // Without a web base there is no link, and build_page hides the vCard row.
    if (web_base) sources->vcard_link = vcard_upload_link(*web_base);
    sources->page = build_page(sources->vcard_link);
    sources->block = build_calendars_box();
    return sources;
}

void controller_new(const std::shared_ptr<LocalSources>& sources, ControllerInputs inputs)
{
    core::assert_main_thread();
    // parent and toast_overlay are stored before the client check, so they are set even when no
    // controller follows.
    sources->parent = core::gobj::WeakRef<GtkWidget>(inputs.parent);
    sources->toast_overlay = Ref<AdwToastOverlay>::retain(inputs.toast_overlay);
    auto client = export_::new_client(inputs.api_base_url);
    // With no client this returns before any signal is connected or any render is made, so every
    // view keeps its first text.
    if (!client) return;
    // Missing cells are replaced with fresh ones, so the controller never gets an empty credential
    // cell or counter.
    if (!inputs.credential) inputs.credential = page::common::new_credential_cell();
    if (!inputs.sign_in_counter) inputs.sign_in_counter = page::common::new_credential_epoch();
    sources->controller = std::make_shared<Controller>(real_deps(inputs, std::move(*client)));

    Weak weak = sources;
    // The controller calls this on each change, and render_soon delays the work to an idle.
    sources->controller->set_render([weak] { render_soon(weak); });
    *sources->tick = [weak](const std::string& uid, bool ticked) {
        // Called from a calendar row's switch; after shutdown clears the hook, such flips do
        // nothing.
        if (auto s = weak.lock(); s && s->controller) s->controller->set_calendar_ticked(uid, ticked);
    };
    core::gobj::connect<void(AdwSwitchRow*, GParamSpec*)>(sources->page.switch_row.get(), "notify::active",
        [weak](AdwSwitchRow*, GParamSpec*) { on_switch_notify_active(weak); });
    core::gobj::connect<void(AdwActionRow*)>(sources->page.forget_row.get(), "activated", [weak](AdwActionRow*) {
        if (auto s = weak.lock(); s && s->controller) confirm_forget(s);
    });
    core::gobj::connect<void(AdwActionRow*)>(sources->page.vcard_row.get(), "activated", [weak](AdwActionRow*) {
        auto s = weak.lock();
        if (!s || !s->vcard_link) return;
        auto parent = s->parent.upgrade();
        // The dialog and any launch error go to the parent's root window when it has one;
        // otherwise null is passed.
        auto* root = parent ? gtk_widget_get_root(parent.get()) : nullptr;
        ui_glue::launch_uri(root ? GTK_WINDOW(root) : nullptr, s->toast_overlay.get(), *s->vcard_link);
    });
    core::gobj::connect<void(GtkWidget*)>(sources->page.root.get(), "map", [weak](GtkWidget*) {
        // Showing the page asks the controller to read, and the controller decides whether consent
        // allows it.
        if (auto s = weak.lock(); s && s->controller) s->controller->on_map_read_if_enabled();
    });
    // Nothing has happened yet, but "Checking…" must not stay for good.
    render_now(*sources);
}

void ask_consent(const std::shared_ptr<LocalSources>& sources)
{
    auto* dialog = ui_glue::alert_dialog(CONSENT_HEADING, CONSENT_BODY);
    gtk_widget_set_name(GTK_WIDGET(dialog), "local-sources-consent");
    present_alert(*sources, dialog, "allow", "Allow", ui_glue::ResponseAppearance::Suggested, [weak = Weak(sources)] {
        auto s = weak.lock();
        if (!s || !s->controller) return;
        // The switch is moved first, with suppress set, so its handler does not open the dialog
        // again; then the controller records the consent.
        set_switch(s->page, true);
        s->controller->allow();
    });
}

void confirm_forget(const std::shared_ptr<LocalSources>& sources)
{
    auto* dialog = ui_glue::alert_dialog(FORGET_HEADING, FORGET_BODY);
    gtk_widget_set_name(GTK_WIDGET(dialog), "local-sources-forget");
    present_alert(
        *sources, dialog, "forget", FORGET_TITLE, ui_glue::ResponseAppearance::Destructive, [weak = Weak(sources)] {
            // Only the destructive "forget" response reaches the controller; cancelling or closing
            // changes nothing.
            if (auto s = weak.lock(); s && s->controller) s->controller->forget();
        });
}

void on_calendar_refresh(const LocalSources& sources)
{
    // Does nothing when no controller was built.
    if (sources.controller) sources.controller->start_read(false);
}

void on_calendar_map(const LocalSources& sources)
{
    if (sources.controller) sources.controller->on_map_read_if_enabled();
}

void shutdown(LocalSources& sources)
{
    // Clearing the tick makes the calendar rows still on screen do nothing when flipped, and the
    // pending render id is dropped.
    if (sources.controller) sources.controller->shutdown();
    *sources.tick = nullptr;
    sources.render_pending.reset();
}

} // namespace quendry::window::localsource
