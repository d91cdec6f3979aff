/*
 * Wires the picture's input and visibility events to its shared ArtworkState. A drag turns the
 * animal by the pointer's offset across the picture width, and pointer motion leans it while no
 * drag is active. Map, unmap and the desktop animation setting start or stop the frame-clock
 * ticking. The pose handlers update the state and then draw only when no ticker is running.
 */
#include "window/artwork/handlers.hpp"

#include <numbers>

namespace quendry::window::artwork {

namespace {

using StatePtr = std::shared_ptr<ArtworkState>;

// One full turn per picture width.
constexpr float FULL_TURN = 2.0f * std::numbers::pi_v<float>;
// The lean reaches half of this at either edge.
constexpr float SWAY_RANGE = 0.28f;

int controller_width(GtkEventController* controller)
{
    GtkWidget* widget = gtk_event_controller_get_widget(controller);
    // A controller that is not on a widget reports width 0, which the handlers treat as no pose
    // change.
    return widget ? gtk_widget_get_width(widget) : 0;
}

void on_drag_update(const StatePtr& state, GtkGestureDrag* gesture, double offset_x)
{
    if (!animations_enabled()) {
        return;
    }
    const int width = controller_width(GTK_EVENT_CONTROLLER(gesture));
    if (width > 0) {
        // The first update of a drag captures the angle it started from. offset_x is measured from
        // the drag start, so later updates add to that base, not to each other. With width 300, an
        // offset of 150 adds half of FULL_TURN, π radians.
        const float base = state->dragging ? state->drag_base : state->angle;
        state->dragging = true;
        state->drag_base = base;
        state->angle = float(offset_x / double(width)) * FULL_TURN + base;
        state->sway = 0.0f;
    }
    redraw_unless_ticking(state);
}

void on_drag_end(const StatePtr& state)
{
    state->dragging = false;
}

void on_motion(const StatePtr& state, GtkEventControllerMotion* controller, double x)
{
    if (!animations_enabled()) {
        return;
    }
    const int width = controller_width(GTK_EVENT_CONTROLLER(controller));
    if (width > 0 && !state->dragging) {
        // x maps across the width to -0.14..0.14 radians: the centre gives 0, and the right edge
        // of a 400-pixel picture (x 400) gives 0.14.
        state->sway = (float(x / double(width)) - 0.5f) * SWAY_RANGE;
    }
    redraw_unless_ticking(state);
}

void on_leave(const StatePtr& state)
{
    state->sway = 0.0f;
    redraw_unless_ticking(state);
}

void on_settings_animations(const StatePtr& state)
{
    if (animations_enabled()) {
        auto picture = state->picture.upgrade();
        // Ticking resumes only for a loaded scene on a mapped picture; otherwise the map handler
        // starts it later.
        if (state->scene && picture && gtk_widget_get_mapped(picture.get())) {
            start_ticking(state);
        }
        return;
    }
    // Turning animations off returns the pose to neutral and draws that still frame.
    stop_ticking(state);
    state->time = 0.0f;
    state->dragging = false;
    state->angle = 0.0f;
    state->sway = 0.0f;
    state->tick_start.reset();
    redraw_frame(state);
}

// Lives as picture data: when the picture ends, the handler on the
// application-wide settings object goes with it.
struct SettingsWatch {
    core::gobj::SignalConnection connection;
};

} // namespace

void connect_handlers(const ArtworkView& view)
{
    using core::gobj::connect;
    GtkWidget* picture = view.picture.get();
    const StatePtr& state = view.state;

    GtkGesture* drag = gtk_gesture_drag_new();
    // These closures hold the state strongly. They belong to controllers and signals of the
    // picture, so they last only as long as the picture does.
    connect<void(GtkGestureDrag*, double, double)>(
        drag, "drag-update", [state](GtkGestureDrag* gesture, double x, double) { on_drag_update(state, gesture, x); });
    connect<void(GtkGestureDrag*, double, double)>(
        drag, "drag-end", [state](GtkGestureDrag*, double, double) { on_drag_end(state); });
    gtk_widget_add_controller(picture, GTK_EVENT_CONTROLLER(drag));

    GtkEventController* motion = gtk_event_controller_motion_new();
    connect<void(GtkEventControllerMotion*, double, double)>(motion, "motion",
        [state](GtkEventControllerMotion* controller, double x, double) { on_motion(state, controller, x); });
    connect<void(GtkEventControllerMotion*)>(motion, "leave", [state](GtkEventControllerMotion*) { on_leave(state); });
    gtk_widget_add_controller(picture, motion);

    // The frame clock runs only while the animal can be seen: a page left or
    // a window closed to the background draws nothing.
    connect<void(GtkWidget*)>(picture, "unmap", [state](GtkWidget*) { stop_ticking(state); });
    connect<void(GtkWidget*)>(picture, "map", [state](GtkWidget*) {
        if (state->scene && animations_enabled()) start_ticking(state);
    });

    GtkSettings* settings = gtk_settings_get_default();
    if (!settings) {
        return;
    }
    // The settings object outlives every picture: its handler holds the
    // state weakly and is disconnected when the picture ends.
    std::weak_ptr<ArtworkState> weak = state;
    // notify fires on every change of the setting in either direction; on_settings_animations
    // reads the new value itself.
    const gulong id = connect<void(GtkSettings*, GParamSpec*)>(
        settings, "notify::gtk-enable-animations", [weak](GtkSettings*, GParamSpec*) {
            if (auto strong = weak.lock()) {
                on_settings_animations(strong);
            }
        });
    auto* watch = new SettingsWatch {core::gobj::SignalConnection(G_OBJECT(settings), id)};
    g_object_set_data_full(G_OBJECT(picture), "quendry-artwork-settings-watch", watch,
        [](gpointer data) { delete static_cast<SettingsWatch*>(data); });
}

} // namespace quendry::window::artwork
