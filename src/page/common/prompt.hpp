// The questions a page offers for the Ask page.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quendry::page::common {

inline constexpr std::size_t MAX_PROMPT_CHARS = 400;

// A text of 1 to 400 characters (not bytes).
class Prompt {
public:
    const std::string& text() const { return text_; }
    bool operator==(const Prompt&) const = default;

private:
    explicit Prompt(std::string text)
        : text_(std::move(text))
    {
    }
    std::string text_;
    friend std::optional<Prompt> from_string(std::string text);
};

std::optional<Prompt> from_str(std::string_view text);
std::optional<Prompt> from_string(std::string text);

// The number of Unicode characters; invalid UTF-8 counts as too long.
std::size_t char_count(std::string_view text);

std::vector<Prompt> pick_three(std::span<const Prompt> own, std::span<const std::string_view> fallbacks);

std::string_view indefinite_article(std::string_view word);

} // namespace quendry::page::common
