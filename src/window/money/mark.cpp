/*
 * Builds the 32-pixel avatar shown beside an institution's rows: initials from the text, replaced
 * by the logo's image when one is given.
 */
#include "window/money/mark.hpp"

#include "core/gobj.hpp"

#include <memory>
#include <string>

namespace quendry::window::money {

AdwAvatar* institution_avatar(std::string_view text, const page::money::Logo* logo)
{
    // The row's title already names the institution for assistive
    // technology; the avatar is decoration.
    auto* avatar = ADW_AVATAR(g_object_new(ADW_TYPE_AVATAR, "size", 32, "text", std::string(text).c_str(),
        "show-initials", TRUE, "accessible-role", GTK_ACCESSIBLE_ROLE_PRESENTATION, nullptr));
    if (!logo) return avatar;
    // GBytes keeps its own copy of the pixels; the unique_ptr drops the local reference once the
    // texture holds its own.
    std::unique_ptr<GBytes, decltype(&g_bytes_unref)> bytes(
        g_bytes_new(logo->pixels.data(), logo->pixels.size()), &g_bytes_unref);
    // Pixels are four bytes each, so a 32-pixel-wide logo has rows of 128 bytes.
    auto texture = core::gobj::Ref<GdkTexture>::adopt(gdk_memory_texture_new(static_cast<int>(logo->width),
        static_cast<int>(logo->height), GDK_MEMORY_R8G8B8A8, bytes.get(), std::size_t(logo->width) * 4));
    adw_avatar_set_custom_image(avatar, GDK_PAINTABLE(texture.get()));
    return avatar;
}

} // namespace quendry::window::money
