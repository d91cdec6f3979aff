// An institution's avatar: its decoded logo, or its initials when the logo
// is missing or was refused.
#pragma once

#include "page/money/mark.hpp"

#include <adwaita.h>

#include <string_view>

namespace quendry::window::money {

AdwAvatar* institution_avatar(std::string_view text, const page::money::Logo* logo);

} // namespace quendry::window::money
