/*
 * Holds the fixed text of the two desktop notices and the concrete Notifier and PowerSaverProbe
 * behind the factory functions. ApplicationNotifier keeps a reference to the GApplication and
 * sends or withdraws a GNotification under each notice's id, so showing a notice again replaces it
 * and withdraw removes it by the same id. NullProbe always answers no. ProfileProbe asks its
 * GPowerProfileMonitor on each call and turns that monitor's power-saver property notifications
 * into calls of the given callback.
 */
#include "window/notifier.hpp"

#include <string>

namespace quendry::window {

namespace {

// The last field names the application action that runs when the person clicks the notification.
constexpr NoticeText BACKGROUND_MODE_EXPLAINER {
    "background-mode-explainer",
    "Quendry is still running",
    "Closing the window keeps Quendry running in the background so it can keep checking in. Open it again from the "
    "launcher any time, or choose Quit from the app menu to stop it completely.",
    "app.nav-settings",
};

constexpr NoticeText REFRESH_FAILING {
    "refresh-failing",
    "Quendry can't refresh right now",
    "Quendry hasn't been able to reach the server recently. Open the app to check your connection.",
    "app.nav-today",
};

class ApplicationNotifier final : public Notifier {
public:
    explicit ApplicationNotifier(GApplication* application)
        : application_(core::gobj::Ref<GApplication>::retain(application))
    {
    }

    void show(NoticeKind kind) override
    {
        const auto& text = notice_text(kind);
        // Each string_view is copied into a std::string, because the C calls need null-terminated
        // text and a view does not promise one.
        auto notification = core::gobj::Ref<GNotification>::adopt(g_notification_new(std::string(text.title).c_str()));
        g_notification_set_body(notification.get(), std::string(text.body).c_str());
        g_notification_set_default_action(notification.get(), std::string(text.default_action).c_str());
        g_application_send_notification(application_.get(), std::string(text.id).c_str(), notification.get());
    }

    void withdraw(NoticeKind kind) override
    {
        g_application_withdraw_notification(application_.get(), std::string(notice_text(kind).id).c_str());
    }

private:
    core::gobj::Ref<GApplication> application_;
};

class NullProbe final : public PowerSaverProbe {
public:
    bool power_saver_enabled() const override { return false; }
};

class ProfileProbe final : public PowerSaverProbe {
public:
    explicit ProfileProbe(core::gobj::Ref<GPowerProfileMonitor> monitor)
        : monitor_(std::move(monitor))
    {
    }
    bool power_saver_enabled() const override
    {
        // With no monitor, power saver counts as off.
        return monitor_ && g_power_profile_monitor_get_power_saver_enabled(monitor_.get()) != FALSE;
    }
    void on_change(std::function<void()> changed) override
    {
        if (!monitor_) return;
        auto id = core::gobj::connect<void(GPowerProfileMonitor*, GParamSpec*)>(monitor_.get(),
            "notify::power-saver-enabled",
            [changed = std::move(changed)](GPowerProfileMonitor*, GParamSpec*) { changed(); });
        // The probe keeps only one connection, so a later on_change call overwrites the one
        // stored.
        connection_ = core::gobj::SignalConnection(G_OBJECT(monitor_.get()), id);
    }

private:
    core::gobj::Ref<GPowerProfileMonitor> monitor_;
    core::gobj::SignalConnection connection_;
};

} // namespace

const NoticeText& notice_text(NoticeKind kind)
{
    // Every kind other than the background-mode explainer gets the refresh-failing text.
    return kind == NoticeKind::BackgroundModeExplainer ? BACKGROUND_MODE_EXPLAINER : REFRESH_FAILING;
}

std::shared_ptr<Notifier> application_notifier(GApplication* application)
{
    return std::make_shared<ApplicationNotifier>(application);
}

std::unique_ptr<PowerSaverProbe> null_power_probe()
{
    return std::make_unique<NullProbe>();
}

std::unique_ptr<PowerSaverProbe> power_profile_probe(core::gobj::Ref<GPowerProfileMonitor> monitor)
{
    return std::make_unique<ProfileProbe>(std::move(monitor));
}

} // namespace quendry::window
