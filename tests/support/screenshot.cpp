#include "support/screenshot.hpp"

#include "support/patience.hpp"

#include <cstdlib>

namespace quendry::test {

bool run_until(const std::function<bool()>& done, int timeout_ms)
{
    auto limit = patience(std::chrono::milliseconds(timeout_ms));
    gint64 deadline = g_get_monotonic_time() + gint64 {limit.count()} * 1000;
    while (!done()) {
        if (g_get_monotonic_time() > deadline) return false;
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
    return true;
}

void settle(int ms)
{
    gint64 deadline = g_get_monotonic_time() + gint64 {ms} * 1000;
    while (g_get_monotonic_time() < deadline) {
        while (g_main_context_iteration(nullptr, FALSE)) { }
        g_usleep(2000);
    }
}

std::filesystem::path save_screenshot(GtkWidget* window, std::string_view name)
{
    const char* dir_env = std::getenv("QUENDRY_SCREENSHOT_DIR");
    std::filesystem::path dir = dir_env ? dir_env : "screenshots";
    std::filesystem::create_directories(dir);
    auto path = dir / (std::string(name) + ".png");

    int width = gtk_widget_get_width(window);
    int height = gtk_widget_get_height(window);
    if (width <= 0 || height <= 0) return {};
    GdkPaintable* paintable = gtk_widget_paintable_new(window);
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gdk_paintable_snapshot(paintable, snapshot, width, height);
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    g_object_unref(paintable);
    if (!node) return {};
    GskRenderer* renderer = gtk_native_get_renderer(GTK_NATIVE(window));
    graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width), static_cast<float>(height));
    GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &bounds);
    gsk_render_node_unref(node);
    bool saved = texture && gdk_texture_save_to_png(texture, path.c_str());
    if (texture) g_object_unref(texture);
    return saved ? path : std::filesystem::path();
}

} // namespace quendry::test
