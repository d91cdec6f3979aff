/*
 * Runs the artwork animation on the picture's frame clock. start_ticking installs a tick callback
 * that owns a StatePtr copy. Each tick derives clip time from the first frame's timestamp and
 * redraws, and the callback removes itself when animations are turned off or the scene is gone.
 * tick_id records whether a callback is installed, so whichever side ends it clears it.
 */
#include "window/artwork/mod.hpp"

namespace quendry::window::artwork {

namespace {

using StatePtr = std::shared_ptr<ArtworkState>;

gboolean on_picture_tick(GtkWidget*, GdkFrameClock* clock, gpointer data)
{
    const StatePtr& state = *static_cast<StatePtr*>(data);
    if (!animations_enabled()) {
        // With animations off, the clip rests at time 0 and is drawn once as a still frame.
        // tick_id is cleared so start_ticking can install a new callback later.
        state->time = 0.0f;
        state->tick_start.reset();
        state->tick_id.reset();
        redraw_frame(state);
        return G_SOURCE_REMOVE;
    }
    if (!state->scene) {
        state->tick_id.reset();
        return G_SOURCE_REMOVE;
    }
    const int64_t now = gdk_frame_clock_get_frame_time(clock);
    if (!state->tick_start) {
        state->tick_start = now;
    }
    // Converts microseconds since the first tick to seconds: a frame 2,500,000 µs after tick_start
    // draws clip time 2.5.
    state->time = float(double(now - *state->tick_start) / 1'000'000.0);
    redraw_frame(state);
    return G_SOURCE_CONTINUE;
}

void delete_state(gpointer data)
{
    delete static_cast<StatePtr*>(data);
}

} // namespace

bool animations_enabled()
{
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings) {
        return true;
    }
    gboolean enabled = TRUE;
    g_object_get(settings, "gtk-enable-animations", &enabled, nullptr);
    return enabled;
}

void redraw_frame(const StatePtr& state)
{
    if (!state->scene) {
        return;
    }
    auto picture = state->picture.upgrade();
    if (!picture) {
        return;
    }
    auto paintable = render_paintable(*state->scene, state->frames, state->time, state->angle + state->sway);
    gtk_picture_set_paintable(GTK_PICTURE(picture.get()), paintable.get());
}

void redraw_unless_ticking(const StatePtr& state)
{
    if (!state->tick_id) {
        redraw_frame(state);
    }
}

void start_ticking(const StatePtr& state)
{
    if (state->tick_id) {
        return;
    }
    auto picture = state->picture.upgrade();
    if (!picture) {
        return;
    }
    // The heap copy keeps the state alive for the callback; delete_state frees it when the
    // callback is removed.
    state->tick_id = gtk_widget_add_tick_callback(picture.get(), on_picture_tick, new StatePtr(state), delete_state);
}

void stop_ticking(const StatePtr& state)
{
    if (!state->tick_id) {
        return;
    }
    const guint id = *state->tick_id;
    state->tick_id.reset();
    if (auto picture = state->picture.upgrade()) {
        gtk_widget_remove_tick_callback(picture.get(), id);
    }
}

} // namespace quendry::window::artwork
