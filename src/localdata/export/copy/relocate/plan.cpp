#include "localdata/export/copy/relocate/plan.hpp"

#include <glib.h>

namespace quendry::localdata::export_::copy::relocate {

std::string folder_text(const std::filesystem::path& folder)
{
    const auto& native = folder.native();
    char* valid = g_utf8_make_valid(native.data(), static_cast<gssize>(native.size()));
    std::string text(valid);
    g_free(valid);
    return text;
}

std::optional<std::string> place_location_text(const CopyPlace& place)
{
    if (!place.chosen) return std::nullopt;
    return folder_text(place.folder);
}

} // namespace quendry::localdata::export_::copy::relocate
