/*
 * Validates prompt texts by Unicode character count and picks up to three distinct prompts, a
 * page's own before the fallbacks. It also chooses "a" or "an" for a word.
 */
#include "page/common/prompt.hpp"

#include <glib.h>

#include <algorithm>
#include <limits>

namespace quendry::page::common {

std::size_t char_count(std::string_view text)
{
    // Invalid UTF-8 returns the largest size_t, so from_string rejects it as too long.
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        return std::numeric_limits<std::size_t>::max();
    }
    return static_cast<std::size_t>(g_utf8_strlen(text.data(), static_cast<gssize>(text.size())));
}

std::optional<Prompt> from_string(std::string text)
{
    // The limit counts characters, so 400 accented characters pass although they take more than
    // 400 bytes.
    if (text.empty() || char_count(text) > MAX_PROMPT_CHARS) return std::nullopt;
    return Prompt(std::move(text));
}

std::optional<Prompt> from_str(std::string_view text)
{
    return from_string(std::string(text));
}

// Order is kept; a fallback equal to an own prompt, or one that fails validation, is skipped.
std::vector<Prompt> pick_three(std::span<const Prompt> own, std::span<const std::string_view> fallbacks)
{
    std::vector<Prompt> taken;
    auto take = [&](const Prompt& candidate) {
        if (taken.size() >= 3) return;
        if (std::ranges::find(taken, candidate) != taken.end()) return;
        taken.push_back(candidate);
    };
    for (const auto& candidate : own)
        take(candidate);
    for (auto text : fallbacks) {
        if (auto candidate = from_str(text)) take(*candidate);
    }
    return taken;
}

// Only the first letter decides: "hour" gets "a" and "user" gets "an".
std::string_view indefinite_article(std::string_view word)
{
    if (word.empty()) return "a";
    switch (word.front()) {
    case 'a':
    case 'e':
    case 'i':
    case 'o':
    case 'u':
    case 'A':
    case 'E':
    case 'I':
    case 'O':
    case 'U':
        return "an";
    default:
        return "a";
    }
}

} // namespace quendry::page::common
