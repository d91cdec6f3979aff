#pragma once

#include "core/gobj.hpp"
#include "graphics/artwork/framebuffer.hpp"
#include "graphics/artwork/scene.hpp"

#include <gtk/gtk.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quendry::window::artwork {

struct ColorLoan;

// What drawing reuses from frame to frame: the framebuffer, the lists
// posing works through, and the colour memory lent to GTK. A frame's colour
// bytes become its texture without a copy; while GTK still holds them the
// next frame is drawn into other memory, taken back once GTK lets go.
struct FrameStore {
    FrameStore() = default;
    // Hands colour memory still lent to GTK over to its loan.
    ~FrameStore();
    FrameStore(const FrameStore&) = delete;
    FrameStore& operator=(const FrameStore&) = delete;

    // Replaced only when the picture size changes.
    graphics::artwork::Framebuffer framebuffer = graphics::artwork::framebuffer_new(1, 1);
    graphics::artwork::FrameScratch scratch;
    // The loan of framebuffer.color's memory to the last texture, if any.
    std::shared_ptr<ColorLoan> loan;
    // Memory GTK gave back, kept for the next frames.
    std::shared_ptr<struct SpareColors> spare;
};

struct ArtworkState {
    // Frame-clock time (microseconds) of the first frame since ticking began.
    std::optional<int64_t> tick_start;
    FrameStore frames;
    std::optional<std::string> animal;
    bool dragging = false;
    // The turn when the current drag began, radians.
    float drag_base = 0.0f;
    // The turn given by dragging, radians.
    float angle = 0.0f;
    // The lean towards the pointer, radians.
    float sway = 0.0f;
    // Bumped by every show and clear; a finished load with an older number
    // is dropped.
    uint64_t generation = 0;
    std::shared_ptr<const graphics::artwork::Scene> scene;
    std::optional<guint> tick_id;
    // Clip time of the frame to draw, seconds.
    float time = 0.0f;

    core::gobj::WeakRef<GtkWidget> picture;
};

// The animal picture and its state; copies share both.
struct ArtworkView {
    core::gobj::Ref<GtkWidget> picture;
    std::shared_ptr<ArtworkState> state;
};

// A decorative picture without an animal; the caller places it.
ArtworkView new_artwork_view();

// Shows the named animal (as the device API sends it), prepared off the main
// thread; the picture is empty while it loads. The same name again changes
// nothing.
void show_animal(const ArtworkView& view, std::string_view name);

// Shows nothing; a load in progress is dropped when it finishes.
void clear_animal(const ArtworkView& view);

// The desktop's animation setting; true when it cannot be read.
bool animations_enabled();

// Draws the current frame now (nothing without a scene).
void redraw_frame(const std::shared_ptr<ArtworkState>& state);
// Draws now unless the frame clock is about to.
void redraw_unless_ticking(const std::shared_ptr<ArtworkState>& state);
// Installs the frame-clock callback unless one is installed.
void start_ticking(const std::shared_ptr<ArtworkState>& state);
void stop_ticking(const std::shared_ptr<ArtworkState>& state);

// The logical picture size for a scene: 300 pixels per projected unit.
struct PictureSize {
    int width = 1;
    int height = 1;
};
PictureSize picture_size(const graphics::artwork::Scene& scene);

// Renders at twice the logical size and scales it down into a paintable of
// the logical size.
core::gobj::Ref<GdkPaintable> render_paintable(
    const graphics::artwork::Scene& scene, FrameStore& frames, float time, float angle);

} // namespace quendry::window::artwork
