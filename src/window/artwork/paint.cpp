#include "window/artwork/mod.hpp"

#include <cmath>
#include <memory>
#include <mutex>

namespace quendry::window::artwork {

namespace ga = graphics::artwork;

// Colour memory GTK gave back. The textures' release may come from whichever
// thread drops the last reference, hence the lock.
struct SpareColors {
    std::mutex mutex;
    std::vector<std::vector<uint8_t>> buffers;
};

// One frame's colour bytes lent to GTK as texture memory. The framebuffer
// keeps owning them until it needs memory to draw into while GTK still
// holds them; then the loan takes them over and hands them to the spares
// when GTK lets go.
struct ColorLoan {
    std::shared_ptr<SpareColors> spare;
    bool returned = false;
    bool taken_over = false;
    std::vector<uint8_t> bytes;
};

namespace {

// Two spares cover a texture still on screen and one being replaced.
constexpr size_t MOST_SPARES = 2;

int logical_side(float projected)
{
    const float pixels = std::round(300.0f * projected);
    if (!(pixels >= 1.0f)) {
        return 1;
    }
    // A window larger than any screen would mean a broken scene; keep the
    // buffer bounded.
    return pixels > 4096.0f ? 4096 : int(pixels);
}

using BytesPtr = std::unique_ptr<GBytes, decltype(&g_bytes_unref)>;

void on_loan_returned(gpointer data)
{
    std::unique_ptr<std::shared_ptr<ColorLoan>> held(static_cast<std::shared_ptr<ColorLoan>*>(data));
    ColorLoan& loan = **held;
    std::lock_guard lock(loan.spare->mutex);
    loan.returned = true;
    if (loan.taken_over && loan.spare->buffers.size() < MOST_SPARES) {
        loan.spare->buffers.push_back(std::move(loan.bytes));
    }
}

// Moves the framebuffer's colour memory into its loan while GTK still holds
// it. Called with the spares' lock held.
void hand_over_if_lent(FrameStore& frames)
{
    if (frames.loan && !frames.loan->returned) {
        frames.loan->bytes = std::move(frames.framebuffer.color);
        frames.loan->taken_over = true;
        frames.framebuffer.color.clear();
    }
}

// Makes sure the framebuffer's colour memory is not lent to a texture GTK
// still holds, and that the framebuffer has the given size.
void reclaim_colors(FrameStore& frames, size_t width, size_t height)
{
    if (!frames.spare) {
        frames.spare = std::make_shared<SpareColors>();
    }
    const size_t size = width * height * 4;
    std::vector<uint8_t> fresh;
    {
        std::lock_guard lock(frames.spare->mutex);
        hand_over_if_lent(frames);
        std::erase_if(frames.spare->buffers, [size](const auto& b) { return b.size() != size; });
        if (frames.framebuffer.color.size() != size && !frames.spare->buffers.empty()) {
            fresh = std::move(frames.spare->buffers.back());
            frames.spare->buffers.pop_back();
        }
    }
    frames.loan.reset();
    if (frames.framebuffer.width != width || frames.framebuffer.height != height) {
        frames.framebuffer.width = width;
        frames.framebuffer.height = height;
        frames.framebuffer.depth.resize(width * height);
    }
    if (frames.framebuffer.color.size() != size) {
        if (fresh.size() == size) {
            frames.framebuffer.color = std::move(fresh);
        } else {
            frames.framebuffer.color.assign(size, 0);
        }
    }
}

} // namespace

FrameStore::~FrameStore()
{
    if (spare) {
        std::lock_guard lock(spare->mutex);
        hand_over_if_lent(*this);
    }
}

PictureSize picture_size(const ga::Scene& scene)
{
    return {logical_side(scene.frame.w), logical_side(scene.frame.h)};
}

core::gobj::Ref<GdkPaintable> render_paintable(const ga::Scene& scene, FrameStore& frames, float time, float angle)
{
    const PictureSize size = picture_size(scene);
    const size_t width = size_t(size.width) * 2, height = size_t(size.height) * 2;
    reclaim_colors(frames, width, height);
    ga::Framebuffer& framebuffer = frames.framebuffer;
    ga::render_frame(scene, framebuffer, time, angle, frames.scratch);

    auto loan = std::make_shared<ColorLoan>();
    loan->spare = frames.spare;
    frames.loan = loan;
    BytesPtr bytes(g_bytes_new_with_free_func(framebuffer.color.data(), framebuffer.color.size(), on_loan_returned,
                       new std::shared_ptr<ColorLoan>(std::move(loan))),
        &g_bytes_unref);
    auto texture = core::gobj::Ref<GdkTexture>::adopt(
        gdk_memory_texture_new(int(width), int(height), GDK_MEMORY_R8G8B8A8, bytes.get(), width * 4));
    GtkSnapshot* snapshot = gtk_snapshot_new();
    const graphene_rect_t bounds = {{0.0f, 0.0f}, {float(size.width), float(size.height)}};
    gtk_snapshot_append_scaled_texture(snapshot, texture.get(), GSK_SCALING_FILTER_LINEAR, &bounds);
    const graphene_size_t logical = {float(size.width), float(size.height)};
    return core::gobj::Ref<GdkPaintable>::adopt(gtk_snapshot_free_to_paintable(snapshot, &logical));
}

} // namespace quendry::window::artwork
