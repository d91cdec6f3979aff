#include "window/artwork/mod.hpp"

#include <cmath>
#include <memory>

namespace quendry::window::artwork {

namespace ga = graphics::artwork;

namespace {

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

} // namespace

PictureSize picture_size(const ga::Scene& scene)
{
    return {logical_side(scene.frame.w), logical_side(scene.frame.h)};
}

core::gobj::Ref<GdkPaintable> render_paintable(
    const ga::Scene& scene, ga::Framebuffer& framebuffer, float time, float angle)
{
    const PictureSize size = picture_size(scene);
    const size_t width = size_t(size.width) * 2, height = size_t(size.height) * 2;
    if (framebuffer.width != width || framebuffer.height != height) {
        framebuffer = ga::framebuffer_new(width, height);
    }
    ga::render_frame(scene, framebuffer, time, angle);

    BytesPtr bytes(g_bytes_new(framebuffer.color.data(), framebuffer.color.size()), &g_bytes_unref);
    auto texture = core::gobj::Ref<GdkTexture>::adopt(
        gdk_memory_texture_new(int(width), int(height), GDK_MEMORY_R8G8B8A8, bytes.get(), width * 4));
    GtkSnapshot* snapshot = gtk_snapshot_new();
    const graphene_rect_t bounds = {{0.0f, 0.0f}, {float(size.width), float(size.height)}};
    gtk_snapshot_append_scaled_texture(snapshot, texture.get(), GSK_SCALING_FILTER_LINEAR, &bounds);
    const graphene_size_t logical = {float(size.width), float(size.height)};
    return core::gobj::Ref<GdkPaintable>::adopt(gtk_snapshot_free_to_paintable(snapshot, &logical));
}

} // namespace quendry::window::artwork
