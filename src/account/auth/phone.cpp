/*
 * Checks phone-number text with cheap local tests first and asks the loaded phone-number library
 * last, then works out how the country picker should follow the text. validate_phone_number trims
 * Unicode white space and rejects letters and misplaced plus signs. It then parses with the
 * selected region, or with the library's unknown region, and returns either the national and E.164
 * forms or the sentence to show. react_to_phone_text runs that check against the picker's current
 * country. When the text carried its own calling code, it asks for that country to be selected and
 * for the text to be rewritten in national form.
 */
#include "account/auth/phone.hpp"

#include "core/fatal.hpp"

#include "account/auth/phone_library/load.hpp"

#include <glib.h>

#include <algorithm>

namespace quendry::account::auth {

namespace {

constexpr std::string_view ENTER_NUMBER = "Enter your phone number.";
constexpr std::string_view NO_LETTERS = "Enter a phone number without letters or an extension.";
constexpr std::string_view ONE_PLUS = "Use one + at the start of an international number.";
constexpr std::string_view CHOOSE_OR_PASTE = "Choose your country, or paste a number with its + country code.";
constexpr std::string_view NOT_A_NUMBER = "Enter a valid phone number.";
constexpr std::string_view NOT_VALID_HERE = "Enter a valid phone number for the selected country.";
constexpr std::string_view NO_REGION = "Choose a country phone number.";

// The Unicode White_Space property.
bool is_white_space(gunichar c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Splits valid UTF-8 into code points with their byte offsets.
template <typename F> bool for_each_char(std::string_view text, F&& visit)
{
    // Invalid UTF-8 returns false without calling visit at all.
    if (!g_utf8_validate_len(text.data(), text.size(), nullptr)) return false;
    for (const char* p = text.data(); p < text.data() + text.size(); p = g_utf8_next_char(p))
        if (!visit(g_utf8_get_char(p), static_cast<std::size_t>(p - text.data()), g_utf8_next_char(p) - p)) break;
    return true;
}

std::string_view trim_white_space(std::string_view text)
{
    // Because begin starts past end, text that is empty, all white space or not UTF-8 trims to an
    // empty view. Example: " 12 " gives begin 1 and end 3, so "12".
    std::size_t begin = text.size();
    std::size_t end = 0;
    for_each_char(text, [&](gunichar c, std::size_t at, std::size_t len) {
        if (!is_white_space(c)) {
            begin = std::min(begin, at);
            end = at + len;
        }
        return true;
    });
    return begin >= end ? std::string_view() : text.substr(begin, end - begin);
}

bool has_only_phone_characters(std::string_view text)
{
    bool ok = true;
    const bool valid = for_each_char(text, [&](gunichar c, std::size_t, std::size_t) {
        // Only ASCII digits, white space and the marks + - ( ) . pass. The char cast is used only
        // below 0x80, so a wider code point cannot alias one of those marks.
        ok = (c >= '0' && c <= '9') || is_white_space(c)
            || (c < 0x80 && std::string_view("+-().").find(char(c)) != std::string_view::npos);
        return ok;
    });
    return valid && ok;
}

} // namespace

std::expected<ValidPhone, std::string_view> validate_phone_number(
    const std::optional<Region>& region, std::string_view text)
{
    // Text that is not UTF-8 cannot come from an entry; it fails as letters would.
    if (!g_utf8_validate_len(text.data(), text.size(), nullptr)) return std::unexpected(NO_LETTERS);
    const auto number_text = trim_white_space(text);
    if (number_text.empty()) return std::unexpected(ENTER_NUMBER);
    if (!has_only_phone_characters(number_text)) return std::unexpected(NO_LETTERS);
    const auto pluses = std::ranges::count(number_text, '+');
    // Example: "+1 555" passes, while "1+555" and "++1" both fail here.
    if (pluses > 1 || (pluses == 1 && number_text.front() != '+')) return std::unexpected(ONE_PLUS);
    if (!region && number_text.front() != '+') return std::unexpected(CHOOSE_OR_PASTE);

    const auto calls = phone_library::calls();
    if (!calls) return std::unexpected(PHONE_NUMBERS_MISSING);
    auto number = (*calls)->parse(number_text, region ? std::string_view(*region) : std::string_view("ZZ"));
    if (!number) return std::unexpected(NOT_A_NUMBER);
    if (!number->valid || number->has_extension) return std::unexpected(NOT_VALID_HERE);
    // "ZZ" is the library's unknown region, "001" a non-geographic entity.
    if (number->region.size() != 2 || number->region == "ZZ") return std::unexpected(NO_REGION);
    if (number->e164.empty() || number->national.empty()) core::fatal("phone number formatter");

    ValidPhone valid;
    valid.national = std::move(number->national);
    valid.e164 = std::move(number->e164);
    valid.code_in_text = number->code_in_text;
    valid.region = std::move(number->region);
    return valid;
}

PhoneTextReaction react_to_phone_text(
    std::optional<std::size_t> selected, bool country_suggested, std::string_view text)
{
    const auto countries = phone_countries();
    // A stale position past the end of the list counts as nothing selected.
    if (selected && *selected >= countries.size()) selected.reset();
    const std::optional<Region> region = selected ? std::optional<Region>(countries[*selected].region) : std::nullopt;

    PhoneTextReaction reaction {std::nullopt, std::nullopt, country_suggested};
    auto checked = validate_phone_number(region, text);
    if (!checked) {
        // Failing text that is non-empty and has no leading + ends the suggestion; empty text, or
        // text that starts with +, keeps the picker's state.
        if (!text.empty() && !text.starts_with('+')) reaction.country_suggested = false;
        return reaction;
    }
    if (!checked->code_in_text) {
        reaction.country_suggested = false;
        return reaction;
    }
    const auto position = country_position(checked->region);
    if (!position) return reaction;

    const auto& target = countries[*position];
    // The picker moves only when nothing is selected, when the selected country has another
    // calling code, or when the selection was the form's own guess. A person's choice of another
    // country that shares the calling code is kept.
    if (!selected || countries[*selected].calling_code != target.calling_code || country_suggested)
        reaction.select = *position;
    reaction.country_suggested = false;
    reaction.replace_text = std::move(checked->national);
    return reaction;
}

} // namespace quendry::account::auth
