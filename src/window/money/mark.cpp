#include "window/money/mark.hpp"

#include "core/gobj.hpp"

#include <memory>
#include <string>

namespace quendry::window::money {

AdwAvatar* institution_avatar(std::string_view text, const page::money::Logo* logo)
{
    auto* avatar = ADW_AVATAR(adw_avatar_new(32, std::string(text).c_str(), TRUE));
    gtk_accessible_update_property(
        GTK_ACCESSIBLE(avatar), GTK_ACCESSIBLE_PROPERTY_LABEL, std::string(text).c_str(), -1);
    if (!logo) return avatar;
    std::unique_ptr<GBytes, decltype(&g_bytes_unref)> bytes(
        g_bytes_new(logo->pixels.data(), logo->pixels.size()), &g_bytes_unref);
    auto texture = core::gobj::Ref<GdkTexture>::adopt(gdk_memory_texture_new(static_cast<int>(logo->width),
        static_cast<int>(logo->height), GDK_MEMORY_R8G8B8A8, bytes.get(), std::size_t(logo->width) * 4));
    adw_avatar_set_custom_image(avatar, GDK_PAINTABLE(texture.get()));
    return avatar;
}

} // namespace quendry::window::money
