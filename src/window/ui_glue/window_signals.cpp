#include "window/ui_glue/window_signals.hpp"

#include "core/gobj.hpp"

#include <utility>

namespace quendry::window::ui_glue {

namespace {

constexpr const char* ACTIVITY_WATCH_KEY = "quendry-activity-watch";

// Input counts wherever it lands in the window, whoever handles it: a dialog
// or a popover over the window, a shortcut taken by the window itself, or a
// controller added after this one. Event controllers on the window run in an
// order that later ones can jump and stop, so the watch listens where every
// event of every surface passes first.
struct ActivityWatch {
    core::gobj::WeakRef<GtkWindow> window;
    std::function<void(gint64)> report_opened;
    guint signal = 0;
    gulong hook = 0;

    ~ActivityWatch()
    {
        if (hook) g_signal_remove_emission_hook(signal, hook);
    }
};

void free_activity_watch(gpointer data)
{
    delete static_cast<ActivityWatch*>(data);
}

// The window's own surface, a popover's inside it, or a window it keeps
// above itself.
bool inside(GtkWindow* window, GdkSurface* surface)
{
    auto* native = surface ? gtk_native_get_for_surface(surface) : nullptr;
    if (!native) return false;
    auto* widget = GTK_WIDGET(native);
    if (widget == GTK_WIDGET(window) || gtk_widget_get_root(widget) == GTK_ROOT(window)) return true;
    return GTK_IS_WINDOW(widget) && gtk_window_get_transient_for(GTK_WINDOW(widget)) == window;
}

gboolean on_surface_event(GSignalInvocationHint*, guint n_values, const GValue* values, gpointer data)
{
    auto& watch = *static_cast<ActivityWatch*>(data);
    if (n_values < 2 || !G_VALUE_HOLDS(&values[0], GDK_TYPE_SURFACE)) return TRUE;
    auto window = watch.window.upgrade();
    auto* event = static_cast<GdkEvent*>(g_value_peek_pointer(&values[1]));
    if (!window || !event || !inside(window.get(), GDK_SURFACE(g_value_get_object(&values[0])))) return TRUE;
    switch (gdk_event_get_event_type(event)) {
    case GDK_BUTTON_PRESS:
    case GDK_KEY_PRESS:
    case GDK_TOUCH_BEGIN:
        watch.report_opened(g_get_real_time());
        break;
    default:
        break;
    }
    // Stays installed until the window goes.
    return TRUE;
}

// Once the window has a surface, so the surface type and its signal exist.
void install_activity_hook(ActivityWatch& watch)
{
    if (watch.hook) return;
    watch.signal = g_signal_lookup("event", GDK_TYPE_SURFACE);
    if (watch.signal == 0) return;
    watch.hook = g_signal_add_emission_hook(watch.signal, 0, on_surface_event, &watch, nullptr);
}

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
    auto* watch = new ActivityWatch {core::gobj::WeakRef<GtkWindow>(window), std::move(report_opened)};
    // The window owns the watch; the hook goes with it.
    g_object_set_data_full(G_OBJECT(window), ACTIVITY_WATCH_KEY, watch, free_activity_watch);
    if (gtk_widget_get_realized(GTK_WIDGET(window))) {
        install_activity_hook(*watch);
    } else {
        core::gobj::connect<void(GtkWidget*)>(
            window, "realize", [watch](GtkWidget*) { install_activity_hook(*watch); });
    }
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
