// The checks a typed phone number must pass before it becomes the sign-in
// handle, and how typing an international number moves the country picker.
#pragma once

#include "account/auth/countries.hpp"

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quendry::account::auth {

struct ValidPhone {
    std::string national; // the metadata's national format
    std::string e164; // "+" and digits: the handle that is sent
    bool code_in_text = false; // the calling code came from the text, not the picker
    Region region;
};

// Said wherever a phone number is checked when the phone-number module
// cannot be loaded: signing in is impossible until Quendry is reinstalled.
inline constexpr std::string_view PHONE_NUMBERS_MISSING
    = "Quendry can't check phone numbers because part of it is missing. Reinstall Quendry to sign in.";

// The seven checks in order; a failure is the sentence shown under the entry.
std::expected<ValidPhone, std::string_view> validate_phone_number(
    const std::optional<Region>& region, std::string_view text);

// What a change of the phone entry's text does to the form. The window's
// "changed" handler applies it: selects `select` when set, replaces the text
// (cursor to the end) when `replace_text` is set, and keeps
// `country_suggested`.
struct PhoneTextReaction {
    std::optional<std::size_t> select;
    std::optional<std::string> replace_text;
    bool country_suggested = false;
};

// `selected` is the picker's position (none when nothing is selected);
// `country_suggested` is true while the picker still shows the form's own guess.
PhoneTextReaction react_to_phone_text(
    std::optional<std::size_t> selected, bool country_suggested, std::string_view text);

} // namespace quendry::account::auth
