#include "app/update/self_update.hpp"

#include "app/update/check.hpp"
#include "app/update/relaunch.hpp"
#include "core/gobj.hpp"
#include "core/thread_name.hpp"

#include <atomic>
#include <system_error>
#include <thread>

namespace quendry::app::update {

namespace {

constexpr const char* POLL_KEY = "quendry-update-poll";

void free_poll(gpointer data)
{
    delete static_cast<core::gobj::SourceId*>(data);
}

void on_toast_button_clicked(AdwToast*)
{
    request_restart();
    if (auto* application = g_application_get_default()) g_application_quit(application);
}

} // namespace

AdwToast* show_ready_toast(AdwToastOverlay* overlay, std::string_view version)
{
    auto title = "Version " + std::string(version) + " is ready";
    auto* toast = adw_toast_new(title.c_str());
    // The version comes from the manifest: plain text, never markup.
    adw_toast_set_use_markup(toast, FALSE);
    adw_toast_set_button_label(toast, "Restart");
    adw_toast_set_timeout(toast, 0);
    core::gobj::connect<void(AdwToast*)>(
        toast, "button-clicked", [](AdwToast* clicked) { on_toast_button_clicked(clicked); });
    adw_toast_overlay_add_toast(overlay, toast);
    return toast;
}

bool start_self_update_with(AdwToastOverlay* overlay, const std::optional<std::string>& appimage,
    const std::optional<UpdateConfig>& config, guint poll_ms)
{
    if (!appimage || !config) return false;
    auto [staged, receiver] = core::channel::make_channel<std::string>();
    // Set when the thread ends; the loop only ends early after sending.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    try {
        std::thread([path = std::filesystem::path(*appimage), config = *config, staged = std::move(staged), ended] {
            core::set_thread_name(UPDATE_THREAD_NAME);
            run_update_loop(path, config, staged, [](std::chrono::seconds pause) {
                std::this_thread::sleep_for(pause);
                return true;
            });
            ended->store(true);
        }).detach();
    } catch (const std::system_error&) {
        return false;
    }

    auto rx = std::make_shared<core::channel::Receiver<std::string>>(std::move(receiver));
    auto weak = core::gobj::WeakRef<AdwToastOverlay>(overlay);
    auto poll = core::gobj::add_timeout(poll_ms, [rx, ended, weak] {
        // Read before receiving, so a version sent just before the end is
        // not missed.
        bool thread_ended = ended->load();
        if (auto version = rx->try_recv()) {
            if (auto target = weak.upgrade()) show_ready_toast(target.get(), *version);
            return false;
        }
        // The thread ended without installing anything.
        return !thread_ended;
    });
    // The poll lives as long as the overlay it shows the toast on.
    g_object_set_data_full(G_OBJECT(overlay), POLL_KEY, new core::gobj::SourceId(std::move(poll)), free_poll);
    return true;
}

bool start_self_update(AdwToastOverlay* overlay)
{
    return start_self_update_with(overlay, appimage_path(), built_in_config());
}

} // namespace quendry::app::update
