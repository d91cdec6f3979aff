#include "window/ui_glue/window_signals.hpp"

#include "core/gobj.hpp"

#include <functional>
#include <memory>
#include <utility>

namespace quendry::window::ui_glue {

namespace {

// Input counts wherever it lands in the window, whoever handles it: a dialog
// or a popover over the window, a shortcut taken by the window itself, or a
// controller added after this one. Event controllers on the window run in an
// order that later ones can jump and stop, so the watch listens where every
// event of every surface passes first.
class ActivityWatch {
public:
    ActivityWatch(core::gobj::WeakRef<GtkWindow> window, std::function<void(gint64)> report_opened)
        : window_(std::move(window))
        , report_opened_(std::move(report_opened))
    {
    }
    ActivityWatch(const ActivityWatch&) = delete;
    ActivityWatch& operator=(const ActivityWatch&) = delete;
    ~ActivityWatch() { remove(); }

    // Once the window has a surface, so the surface type and its signal exist.
    void install()
    {
        if (hook_) return;
        signal_ = g_signal_lookup("event", GDK_TYPE_SURFACE);
        if (signal_ != 0) hook_ = g_signal_add_emission_hook(signal_, 0, on_surface_event, this, nullptr);
    }
    void remove()
    {
        if (hook_) g_signal_remove_emission_hook(signal_, std::exchange(hook_, 0));
    }

private:
    static gboolean on_surface_event(GSignalInvocationHint*, guint n_values, const GValue* values, gpointer data)
    {
        static_cast<ActivityWatch*>(data)->seen(n_values, values);
        // Stays installed until the window goes.
        return TRUE;
    }

    void seen(guint n_values, const GValue* values)
    {
        if (n_values < 2 || !G_VALUE_HOLDS(&values[0], GDK_TYPE_SURFACE)) return;
        auto window = window_.upgrade();
        auto* event = static_cast<GdkEvent*>(g_value_peek_pointer(&values[1]));
        if (!window || !event || !inside(window.get(), GDK_SURFACE(g_value_get_object(&values[0])))) return;
        switch (gdk_event_get_event_type(event)) {
        case GDK_BUTTON_PRESS:
        case GDK_KEY_PRESS:
        case GDK_TOUCH_BEGIN:
            report_opened_(g_get_real_time());
            break;
        default:
            break;
        }
    }

    // The window's own surface, a popover's inside it, or a window it keeps
    // above itself.
    static bool inside(GtkWindow* window, GdkSurface* surface)
    {
        auto* native = surface ? gtk_native_get_for_surface(surface) : nullptr;
        if (!native) return false;
        auto* widget = GTK_WIDGET(native);
        if (widget == GTK_WIDGET(window) || gtk_widget_get_root(widget) == GTK_ROOT(window)) return true;
        return GTK_IS_WINDOW(widget) && gtk_window_get_transient_for(GTK_WINDOW(widget)) == window;
    }

    core::gobj::WeakRef<GtkWindow> window_;
    std::function<void(gint64)> report_opened_;
    guint signal_ = 0;
    gulong hook_ = 0;
};

// Kept alive by the handlers and the idle that refer to it; each step ends
// the one before, so nothing is left connected once it has run.
struct FirstFrameWait {
    core::gobj::WeakRef<GtkWindow> window;
    std::function<void()> run;
    core::gobj::SignalConnection mapped;
    core::gobj::SignalConnection painted;
    core::gobj::SignalConnection unmapped;
    core::gobj::SourceId idle;
};

// By value: ending the connection ends the handler that holds the caller's copy.
void on_first_frame_painted(std::shared_ptr<FirstFrameWait> wait)
{
    wait->painted = {};
    wait->unmapped = {};
    // After the frame is done, not inside its paint cycle.
    wait->idle = core::gobj::add_idle([wait] {
        auto run = std::exchange(wait->run, nullptr);
        if (run && wait->window.upgrade()) run();
        return false;
    });
}

void wait_for_paint(std::shared_ptr<FirstFrameWait> wait, GtkWidget* widget)
{
    wait->mapped = {};
    auto* clock = gtk_widget_get_frame_clock(widget);
    if (!clock) return;
    auto id = core::gobj::connect<void(GdkFrameClock*)>(
        clock, "after-paint", [wait](GdkFrameClock*) { on_first_frame_painted(wait); });
    wait->painted = core::gobj::SignalConnection(G_OBJECT(clock), id);
    // A window hidden before it paints (closed to the background at once)
    // will not paint until shown again; what waits must not wait for that.
    auto hidden
        = core::gobj::connect<void(GtkWidget*)>(widget, "unmap", [wait](GtkWidget*) { on_first_frame_painted(wait); });
    wait->unmapped = core::gobj::SignalConnection(G_OBJECT(widget), hidden);
}

} // namespace

void after_first_frame(GtkWindow* window, std::function<void()> run)
{
    auto wait = std::make_shared<FirstFrameWait>();
    wait->window = core::gobj::WeakRef<GtkWindow>(window);
    wait->run = std::move(run);
    if (gtk_widget_get_mapped(GTK_WIDGET(window))) {
        wait_for_paint(wait, GTK_WIDGET(window));
        return;
    }
    auto id = core::gobj::connect<void(GtkWidget*)>(
        window, "map", [wait](GtkWidget* widget) { wait_for_paint(wait, widget); });
    wait->mapped = core::gobj::SignalConnection(G_OBJECT(window), id);
}

void connect_close_request_resident(GtkWindow* window, CloseTargets targets)
{
    core::gobj::connect<gboolean(GtkWindow*)>(window, "close-request", [targets = std::move(targets)](GtkWindow*) {
        auto prefs = targets.read_prefs ? targets.read_prefs() : ClosePrefs {};
        if (prefs.keep_running) {
            if (targets.hide_to_background) targets.hide_to_background();
            return gboolean(TRUE);
        }
        if (!prefs.background_explained) {
            // A second close while the question is open neither closes the
            // window nor asks twice.
            if (*targets.dialog_open) return gboolean(TRUE);
            *targets.dialog_open = true;
            if (targets.ask_close) targets.ask_close();
            return gboolean(TRUE);
        }
        if (targets.closing) targets.closing();
        return gboolean(FALSE);
    });
}

void connect_event_user_activity(GtkWindow* window, std::function<void(gint64)> report_opened)
{
    auto watch = std::make_shared<ActivityWatch>(core::gobj::WeakRef<GtkWindow>(window), std::move(report_opened));
    // The handler owns the watch, so the hook lasts exactly as long as the
    // window's handlers do, and goes at the latest when the window does.
    core::gobj::connect<void(GtkWidget*)>(window, "destroy", [watch](GtkWidget*) { watch->remove(); });
    if (gtk_widget_get_realized(GTK_WIDGET(window))) {
        watch->install();
        return;
    }
    core::gobj::connect<void(GtkWidget*)>(window, "realize", [weak = std::weak_ptr<ActivityWatch>(watch)](GtkWidget*) {
        if (auto w = weak.lock()) w->install();
    });
}

void connect_map_resident(GtkWindow* window, std::shared_ptr<bool> window_shown, std::function<void()> refresh_on_map)
{
    core::gobj::connect<void(GtkWidget*)>(window, "map",
        [window_shown = std::move(window_shown), refresh_on_map = std::move(refresh_on_map)](GtkWidget*) {
            *window_shown = true;
            if (refresh_on_map) refresh_on_map();
        });
}

void connect_unmap_resident(GtkWindow* window, std::shared_ptr<bool> window_shown)
{
    core::gobj::connect<void(GtkWidget*)>(
        window, "unmap", [window_shown = std::move(window_shown)](GtkWidget*) { *window_shown = false; });
}

core::gobj::SignalConnection connect_network_changed_resident(
    GNetworkMonitor* monitor, std::function<void()> schedule_wake_refresh)
{
    auto id = core::gobj::connect<void(GNetworkMonitor*, gboolean)>(monitor, "network-changed",
        [schedule_wake_refresh = std::move(schedule_wake_refresh)](GNetworkMonitor*, gboolean available) {
            if (available) schedule_wake_refresh();
        });
    return core::gobj::SignalConnection(G_OBJECT(monitor), id);
}

core::DbusSubscription subscribe_prepare_for_sleep(
    GDBusConnection* system_bus, std::function<void()> schedule_wake_refresh)
{
    return core::dbus_signal_subscribe(system_bus, core::prepare_for_sleep_match(),
        [schedule_wake_refresh = std::move(schedule_wake_refresh)](const char*, GVariant* parameters) {
            if (core::prepare_for_sleep_value(parameters) == false) schedule_wake_refresh();
        });
}

} // namespace quendry::window::ui_glue
