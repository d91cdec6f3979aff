// The animal picture in a real window under Xvfb: loading, switching,
// unknown names, dragging, leaning and the desktop's animation setting.
#include "window/artwork/mod.hpp"

#include "graphics/artwork/scene.hpp"
#include "support/screenshot.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

using namespace quendry;
namespace aw = window::artwork;
namespace ga = graphics::artwork;
using core::gobj::Ref;

namespace {

// One full turn in radians; a drag across the whole widget width turns the animal by this much.
constexpr float TAU = 2.0f * std::numbers::pi_v<float>;

// GTK is initialised once, before any test; under a headless run without a display server every
// test fails here.
class ToolkitEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(gtk_init_check()); }
};
// Registered during static initialisation; GoogleTest takes ownership of the environment and runs
// its SetUp before the first test.
[[maybe_unused]] const auto* const toolkit = ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

// Flips the desktop-wide animation setting that the view watches, so each change reaches every
// view that is alive.
void set_animations(bool on)
{
    g_object_set(gtk_settings_get_default(), "gtk-enable-animations", on ? TRUE : FALSE, nullptr);
}

// A window holding one fresh picture.
class ArtworkWindow : public ::testing::Test {
protected:
    // Animations start off, so a test is a still picture unless it turns them on; the window is
    // presented and the first frame waited for before the baseline below is taken.
    void SetUp() override
    {
        set_animations(false);
        view = aw::new_artwork_view();
        window = Ref<GtkWidget>::sink(gtk_window_new());
        gtk_window_set_default_size(GTK_WINDOW(window.get()), 420, 360);
        gtk_window_set_child(GTK_WINDOW(window.get()), view.picture.get());
        gtk_window_present(GTK_WINDOW(window.get()));
        EXPECT_TRUE(test::run_until([&] { return gtk_widget_get_mapped(window.get()); }));
        EXPECT_TRUE(test::wait_for_frame(window.get()));
        // Each load started holds its own copy of the state's shared pointer, so a use count above
        // this baseline means some load is still under way.
        no_loads = view.state.use_count();
    }
    void TearDown() override
    {
        // The window is destroyed and pending callbacks drained before the next test; animations
        // are switched off again because the setting is global and outlives the test.
        gtk_window_destroy(GTK_WINDOW(window.get()));
        test::drain_pending();
        set_animations(false);
    }

    // Until every load started has come back: each holds the state until
    // its answer has been applied or dropped on the main thread.
    bool wait_for_loads()
    {
        // Waits up to 20 seconds for every load to release the state.
        return test::run_until([&] { return view.state.use_count() == no_loads; }, 20000);
    }

    // Until the scene is in and the picture has been laid out at its size.
    bool wait_for_scene()
    {
        // A scene alone is not enough: the width must also exceed 1, a sign that the picture has
        // been laid out at its requested size.
        if (!test::run_until([&] { return view.state->scene != nullptr; }, 20000)) return false;
        return test::run_until([&] { return gtk_widget_get_width(view.picture.get()) > 1; }, 5000);
    }

    GtkGestureDrag* drag()
    {
        // The list model is adopted and each item from it too, so both references are released;
        // the controller returned stays alive because the widget owns it.
        auto list = Ref<GListModel>::adopt(gtk_widget_observe_controllers(view.picture.get()));
        for (guint i = 0; i < g_list_model_get_n_items(list.get()); ++i) {
            auto item = Ref<GObject>::adopt(static_cast<GObject*>(g_list_model_get_item(list.get(), i)));
            if (GTK_IS_GESTURE_DRAG(item.get())) return GTK_GESTURE_DRAG(item.get());
        }
        return nullptr;
    }
    GtkEventControllerMotion* motion()
    {
        auto list = Ref<GListModel>::adopt(gtk_widget_observe_controllers(view.picture.get()));
        for (guint i = 0; i < g_list_model_get_n_items(list.get()); ++i) {
            auto item = Ref<GObject>::adopt(static_cast<GObject*>(g_list_model_get_item(list.get(), i)));
            if (GTK_IS_EVENT_CONTROLLER_MOTION(item.get())) return GTK_EVENT_CONTROLLER_MOTION(item.get());
        }
        return nullptr;
    }
    // Emits a drag update with dx measured from the start of the drag, not from the last update:
    // with width w, drag_by(w/2) gives half a turn and a later drag_by(w) gives a full one, not
    // one and a half.
    void drag_by(double dx) { g_signal_emit_by_name(drag(), "drag-update", dx, 0.0); }
    void end_drag() { g_signal_emit_by_name(drag(), "drag-end", 0.0, 0.0); }
    int width() const { return gtk_widget_get_width(view.picture.get()); }
    GdkPaintable* paintable() const { return gtk_picture_get_paintable(GTK_PICTURE(view.picture.get())); }
    // When no size is requested, the height reads -1, as the unknown-name test expects.
    int requested_height() const
    {
        int w = 0, h = 0;
        gtk_widget_get_size_request(view.picture.get(), &w, &h);
        return h;
    }

    aw::ArtworkView view;
    Ref<GtkWidget> window;
    // The state's owners while no load is under way.
    long no_loads = 0;
};

// The shown frame's alpha mask, drawn again by the test at a given turn.
std::vector<uint8_t> mask_at(const ga::Scene& scene, float time, float angle)
{
    // Drawn into a fresh frame store, so the view's own buffers are left alone; the returned
    // paintable is held until the end of the function, and the alpha byte is every fourth one,
    // starting at index 3.
    aw::FrameStore frames;
    auto unused = aw::render_paintable(scene, frames, time, angle);
    std::vector<uint8_t> mask;
    for (size_t i = 3; i < frames.framebuffer.color.size(); i += 4)
        mask.push_back(frames.framebuffer.color[i]);
    return mask;
}

size_t differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    // Counts positions that differ over the shorter length only; a size mismatch alone adds
    // nothing.
    size_t n = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        n += a[i] != b[i];
    return n;
}

std::vector<uint8_t> current_mask(const aw::ArtworkView& view)
{
    // The alpha of what the view last rendered, read straight from its own framebuffer.
    std::vector<uint8_t> mask;
    for (size_t i = 3; i < view.state->frames.framebuffer.color.size(); i += 4)
        mask.push_back(view.state->frames.framebuffer.color[i]);
    return mask;
}

} // namespace

TEST_F(ArtworkWindow, ShowsTheAnimalAtItsFramedSize)
{
    EXPECT_EQ(paintable(), nullptr);
    aw::show_animal(view, "panda");
    // The picture stays empty until the load finishes; the framebuffer then holds twice the size
    // in each direction.
    EXPECT_EQ(paintable(), nullptr); // empty while loading
    ASSERT_TRUE(wait_for_scene());
    ASSERT_NE(paintable(), nullptr);
    const aw::PictureSize size = aw::picture_size(*view.state->scene);
    EXPECT_EQ(requested_height(), size.height);
    EXPECT_EQ(gdk_paintable_get_intrinsic_width(paintable()), size.width);
    // Rendered at twice the size.
    EXPECT_EQ(view.state->frames.framebuffer.width, size_t(size.width) * 2);
    EXPECT_EQ(view.state->frames.framebuffer.height, size_t(size.height) * 2);
    size_t drawn = 0;
    for (uint8_t a : current_mask(view))
        drawn += a != 0;
    // More than 5000 covered pixels shows that the animal was actually drawn and not just an empty
    // frame.
    EXPECT_GT(drawn, 5000u);
    // Decorative: nothing for assistive technology.
    EXPECT_EQ(gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(view.picture.get())), GTK_ACCESSIBLE_ROLE_PRESENTATION);
    // The frame is awaited so the screenshot shows the drawn animal.
    EXPECT_TRUE(test::wait_for_frame(window.get()));
    EXPECT_FALSE(test::save_screenshot(window.get(), "artwork-panda").empty());
}

TEST_F(ArtworkWindow, TheSameNameTwiceStartsOneLoad)
{
    aw::show_animal(view, "panda");
    // An unchanged generation means no new load was started: neither while the first load runs nor
    // after its scene is in.
    const uint64_t generation = view.state->generation;
    aw::show_animal(view, "panda");
    EXPECT_EQ(view.state->generation, generation);
    ASSERT_TRUE(wait_for_scene());
    aw::show_animal(view, "panda");
    EXPECT_NE(view.state->scene, nullptr);
    EXPECT_EQ(view.state->generation, generation);
}

TEST_F(ArtworkWindow, SwitchingFromPandaToTigerShowsOnlyTheTiger)
{
    aw::show_animal(view, "panda");
    // The tiger is asked for before the panda's load has come back, so a late panda answer must be
    // dropped.
    aw::show_animal(view, "tiger");
    ASSERT_TRUE(wait_for_scene());
    // The panda's load has finished too; look again.
    ASSERT_TRUE(wait_for_loads());
    EXPECT_TRUE(test::wait_for_frame(window.get()));
    // Prepared directly as a reference to compare against the scene the view shows.
    auto tiger = ga::prepare_scene("tiger");
    ASSERT_TRUE(tiger);
    EXPECT_EQ(view.state->animal, "tiger");
    EXPECT_EQ(view.state->scene->frame, tiger->frame);
    EXPECT_EQ(view.state->scene->model.indices, tiger->model.indices);
    EXPECT_EQ(requested_height(), aw::picture_size(*tiger).height);
    // With animations off, time and angle are 0, so the shown mask equals the tiger's first pose
    // pixel for pixel, with nothing of the panda left.
    EXPECT_EQ(differing(current_mask(view), mask_at(*tiger, 0.0f, 0.0f)), 0u);
    EXPECT_FALSE(test::save_screenshot(window.get(), "artwork-tiger").empty());
}

TEST_F(ArtworkWindow, AnUnknownNameLeavesThePictureEmpty)
{
    aw::show_animal(view, "panda");
    ASSERT_TRUE(wait_for_scene());
    // An unknown name drops the scene that was shown; the load for it still runs and is waited for
    // below.
    aw::show_animal(view, "Unicorn");
    ASSERT_TRUE(wait_for_loads());
    EXPECT_EQ(view.state->scene, nullptr);
    EXPECT_EQ(paintable(), nullptr);
    // The size request goes back to -1, so an empty picture takes no space.
    EXPECT_EQ(requested_height(), -1);
}

TEST_F(ArtworkWindow, ClearingDuringALoadLeavesThePictureEmpty)
{
    aw::show_animal(view, "elephant");
    // Clearing while a load runs makes its answer be dropped when it arrives.
    aw::clear_animal(view);
    ASSERT_TRUE(wait_for_loads());
    EXPECT_EQ(view.state->scene, nullptr);
    EXPECT_EQ(view.state->animal, std::nullopt);
    EXPECT_EQ(paintable(), nullptr);
}

TEST_F(ArtworkWindow, ADragOfOneWidgetWidthTurnsItOnce)
{
    set_animations(true);
    aw::show_animal(view, "fox");
    ASSERT_TRUE(wait_for_scene());
    ASSERT_GT(width(), 0);

    // For width w, half a width gives TAU/2; since dx counts from the start, dragging a full width
    // then gives TAU.
    drag_by(width() / 2.0);
    EXPECT_NEAR(view.state->angle, TAU / 2.0f, 1e-5f);
    drag_by(double(width()));
    EXPECT_NEAR(view.state->angle, TAU, 1e-5f);
    end_drag();
    EXPECT_FALSE(view.state->dragging);
    // Ending the drag keeps the angle it reached.
    EXPECT_NEAR(view.state->angle, TAU, 1e-5f);
    // A full turn looks as no turn at all.
    const ga::Scene& scene = *view.state->scene;
    // A full turn differs from no turn by at most 40 pixels, while half a turn differs by more
    // than 1000.
    EXPECT_LE(differing(mask_at(scene, 0.0f, view.state->angle), mask_at(scene, 0.0f, 0.0f)), 40u);
    EXPECT_GT(differing(mask_at(scene, 0.0f, TAU / 2.0f), mask_at(scene, 0.0f, 0.0f)), 1000u);

    // The next drag starts where this one ended.
    drag_by(-width() / 4.0);
    // Starting from TAU, a drag of -w/4 gives TAU - TAU/4, so the angle carries over between drags
    // and is not wrapped to a range.
    EXPECT_NEAR(view.state->angle, TAU - TAU / 4.0f, 1e-5f);
    end_drag();
}

TEST_F(ArtworkWindow, ThePointerLeansTheAnimalExceptDuringADrag)
{
    set_animations(true);
    aw::show_animal(view, "wolf");
    ASSERT_TRUE(wait_for_scene());
    const double w = width();
    // The sway is 0.28 × (x/w − 0.5): the right edge gives 0.14, the left edge -0.14, and three
    // quarters across gives 0.07.
    g_signal_emit_by_name(motion(), "motion", w, 10.0);
    EXPECT_NEAR(view.state->sway, 0.14f, 1e-6f);
    g_signal_emit_by_name(motion(), "motion", 0.0, 10.0);
    EXPECT_NEAR(view.state->sway, -0.14f, 1e-6f);
    drag_by(10.0);
    // Starting a drag resets the sway to 0, and motion events during the drag leave it there.
    EXPECT_EQ(view.state->sway, 0.0f);
    g_signal_emit_by_name(motion(), "motion", w, 10.0);
    EXPECT_EQ(view.state->sway, 0.0f);
    end_drag();
    g_signal_emit_by_name(motion(), "motion", w * 0.75, 10.0);
    EXPECT_NEAR(view.state->sway, 0.07f, 1e-6f);
    // The pointer leaving the picture puts the sway back at 0.
    g_signal_emit_by_name(motion(), "leave");
    EXPECT_EQ(view.state->sway, 0.0f);
}

TEST_F(ArtworkWindow, WithoutAnimationsItIsAStillPicture)
{
    aw::show_animal(view, "cat");
    ASSERT_TRUE(wait_for_scene());
    EXPECT_TRUE(test::wait_for_frame(window.get()));
    // Without animations no tick callback is registered and time stays at 0.
    EXPECT_FALSE(view.state->tick_id);
    EXPECT_EQ(view.state->time, 0.0f);
    // Dragging and pointer motion are ignored, so the angle and the sway stay at 0.
    drag_by(width() / 3.0);
    g_signal_emit_by_name(motion(), "motion", 1.0, 1.0);
    EXPECT_EQ(view.state->angle, 0.0f);
    EXPECT_EQ(view.state->sway, 0.0f);
    // The first pose, three-quarters on.
    EXPECT_EQ(differing(current_mask(view), mask_at(*view.state->scene, 0.0f, 0.0f)), 0u);
}

TEST_F(ArtworkWindow, TurningAnimationsOffRestsTheAnimalAndOnRestartsTheClip)
{
    set_animations(true);
    aw::show_animal(view, "goat");
    ASSERT_TRUE(wait_for_scene());
    EXPECT_TRUE(view.state->tick_id);
    // Lets the clip run past 0.2 s, and builds up angle, sway and a drag, so that switching off
    // has something to reset.
    ASSERT_TRUE(test::run_until([&] { return view.state->time > 0.2f; }, 5000));
    drag_by(width() / 5.0);
    g_signal_emit_by_name(motion(), "motion", 2.0, 1.0);

    set_animations(false);
    // Switching off removes the tick at once and returns time, angle, sway and the drag to rest,
    // with the first pose drawn again.
    EXPECT_FALSE(view.state->tick_id);
    EXPECT_EQ(view.state->time, 0.0f);
    EXPECT_EQ(view.state->angle, 0.0f);
    EXPECT_EQ(view.state->sway, 0.0f);
    EXPECT_FALSE(view.state->dragging);
    EXPECT_EQ(differing(current_mask(view), mask_at(*view.state->scene, 0.0f, 0.0f)), 0u);

    set_animations(true);
    EXPECT_TRUE(view.state->tick_id);
    // A new tick is registered, but its start time is taken only on the first frame, so the clip
    // then restarts from near zero.
    EXPECT_FALSE(view.state->tick_start);
    ASSERT_TRUE(test::run_until([&] { return view.state->tick_start.has_value(); }, 5000));
    EXPECT_LT(view.state->time, 1.0f);
}

TEST_F(ArtworkWindow, TheFrameClockRunsOnlyWhileTheAnimalIsOnScreen)
{
    set_animations(true);
    gtk_widget_set_visible(window.get(), FALSE);
    // A scene that arrives while the window is hidden does not start it.
    aw::show_animal(view, "goat");
    // The scene loads while the window is hidden, but no tick starts.
    ASSERT_TRUE(test::run_until([&] { return view.state->scene != nullptr; }, 20000));
    EXPECT_FALSE(view.state->tick_id);

    gtk_window_present(GTK_WINDOW(window.get()));
    // Presenting the window registers a tick and time begins to advance.
    ASSERT_TRUE(test::run_until([&] { return view.state->tick_id.has_value(); }, 5000));
    ASSERT_TRUE(test::run_until([&] { return view.state->time > 0.1f; }, 5000));

    // Closed to the background: no frame is drawn for nobody.
    gtk_widget_set_visible(window.get(), FALSE);
    // Hiding removes the tick right away, not on some later frame.
    EXPECT_FALSE(view.state->tick_id);
    gtk_window_present(GTK_WINDOW(window.get()));
    EXPECT_TRUE(test::run_until([&] { return view.state->tick_id.has_value(); }, 5000));
}

TEST(ArtworkView, ThePictureEndsWithItsView)
{
    // Weak references observe the end of the view without keeping its parts alive.
    std::weak_ptr<aw::ArtworkState> state;
    core::gobj::WeakRef<GtkWidget> picture;
    {
        aw::ArtworkView view = aw::new_artwork_view();
        state = view.state;
        picture = core::gobj::WeakRef<GtkWidget>(view.picture.get());
    }
    // Both the picture widget and the state end with the view that owned them.
    EXPECT_FALSE(picture.upgrade());
    EXPECT_TRUE(state.expired());
    // The settings watch went with it: changing the setting touches nothing.
    set_animations(true);
    // If the settings watch had outlived the state, these changes would reach a state that no
    // longer exists.
    set_animations(false);
}

TEST(ArtworkView, PictureSizeRoundsAndStaysBounded)
{
    // Only the scene's frame is set; picture_size reads nothing else here.
    ga::Scene scene;
    struct Case {
        float w, h;
        int width, height;
    };
    // 300 pixels per projected unit, halves away from zero, at least 1; a
    // broken window far larger than any screen is held to 4096 instead of
    // asking for a framebuffer of gigabytes.
    for (const Case c : {Case {1.0f, 0.5f, 300, 150}, Case {0.00166f, 0.0015f, 1, 1}, Case {0.0f, -2.0f, 1, 1},
             Case {1.005f, 0.8f, 302, 240}, Case {1e6f, 1e9f, 4096, 4096}}) {
        // The frame is centred on x; only its width and height feed the size.
        scene.frame = {-c.w / 2.0f, 0.0f, c.w, c.h};
        const aw::PictureSize size = aw::picture_size(scene);
        // 1.0 × 0.5 gives 300 × 150; 0.00166 gives 0.498, which rounds to 0 and is raised to 1;
        // 1.005 gives 301.5, which rounds to 302; 1e6 is held to 4096.
        EXPECT_EQ(size.width, c.width) << c.w;
        EXPECT_EQ(size.height, c.height) << c.h;
    }
    // A NaN width gives the minimum of 1, while an infinite height gives the 4096 limit.
    scene.frame = {0.0f, 0.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
    EXPECT_EQ(aw::picture_size(scene).width, 1);
    EXPECT_EQ(aw::picture_size(scene).height, 4096);
}

namespace {

// The texture a frame's paintable draws, found in its render nodes.
GdkTexture* texture_in(GskRenderNode* node)
{
    // Searches depth first through transform and container nodes and returns the first texture
    // found; any other kind of node gives null.
    switch (gsk_render_node_get_node_type(node)) {
    case GSK_TEXTURE_NODE:
        return gsk_texture_node_get_texture(node);
    case GSK_TEXTURE_SCALE_NODE:
        return gsk_texture_scale_node_get_texture(node);
    case GSK_TRANSFORM_NODE:
        return texture_in(gsk_transform_node_get_child(node));
    case GSK_CONTAINER_NODE:
        for (guint i = 0; i < gsk_container_node_get_n_children(node); ++i) {
            if (GdkTexture* found = texture_in(gsk_container_node_get_child(node, i))) return found;
        }
        return nullptr;
    default:
        return nullptr;
    }
}

// Snapshots the paintable at its own intrinsic size, then downloads the texture it draws as RGBA8
// bytes so they can be compared with the framebuffer; without a node or a texture the result is
// empty.
std::vector<uint8_t> shown_pixels(GdkPaintable* paintable)
{
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gdk_paintable_snapshot(paintable, GDK_SNAPSHOT(snapshot), gdk_paintable_get_intrinsic_width(paintable),
        gdk_paintable_get_intrinsic_height(paintable));
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    std::vector<uint8_t> pixels;
    if (GdkTexture* texture = node ? texture_in(node) : nullptr) {
        auto downloader = gdk_texture_downloader_new(texture);
        gdk_texture_downloader_set_format(downloader, GDK_MEMORY_R8G8B8A8);
        gsize stride = 0;
        GBytes* bytes = gdk_texture_downloader_download_bytes(downloader, &stride);
        const auto* data = static_cast<const uint8_t*>(g_bytes_get_data(bytes, nullptr));
        pixels.assign(data, data + g_bytes_get_size(bytes));
        g_bytes_unref(bytes);
        gdk_texture_downloader_free(downloader);
    }
    // The node came from gtk_snapshot_free_to_node and is owned here, so it is released whether or
    // not a texture was found.
    if (node) gsk_render_node_unref(node);
    return pixels;
}

} // namespace

TEST(ArtworkView, AFrameGtkStillHoldsIsNeverDrawnOver)
{
    auto scene = ga::prepare_scene("fox");
    ASSERT_TRUE(scene);
    aw::FrameStore frames;
    // Frame A stays held (as the picture holds what it shows) while B and C
    // are drawn.
    auto a = aw::render_paintable(*scene, frames, 0.0f, 0.0f);
    // Frame A's pixels are copied now, and the address of its memory is kept, to check later that
    // it was never reused while A was held.
    const std::vector<uint8_t> frame_a = frames.framebuffer.color;
    const uint8_t* memory_a = frames.framebuffer.color.data();
    std::vector<const uint8_t*> seen = {memory_a};
    for (float angle : {1.0f, 2.0f, 3.0f}) {
        auto later = aw::render_paintable(*scene, frames, 0.5f, angle);
        // While A is held, no later frame may be drawn into A's memory, and each later paintable
        // shows exactly the pixels just rendered.
        EXPECT_NE(frames.framebuffer.color.data(), memory_a);
        EXPECT_EQ(shown_pixels(later.get()), frames.framebuffer.color);
        if (std::ranges::find(seen, frames.framebuffer.color.data()) == seen.end())
            seen.push_back(frames.framebuffer.color.data());
    }
    // A still shows its own pixels after three more frames.
    EXPECT_EQ(shown_pixels(a.get()), frame_a);
    EXPECT_NE(frame_a, frames.framebuffer.color);
    // Frames whose textures are gone give their memory back: a steady run
    // cycles through a few buffers instead of making one per frame.
    EXPECT_LE(seen.size(), 3u);
    // Dropping A releases its texture; rendering A's pose again then gives the same pixels.
    a = {};
    auto next = aw::render_paintable(*scene, frames, 0.0f, 0.0f);
    EXPECT_EQ(shown_pixels(next.get()), frame_a);
}
