/*
 * Maps view-stack child names to PeopleSection, with any unknown name giving None, and runs the
 * search countdown that arm restarts and tick drains.
 */
#include "page/people/page_tick.hpp"

namespace quendry::page::people {

PeopleSection section_from_name(std::string_view name)
{
    if (name == "directory") return PeopleSection::Directory;
    if (name == "patterns") return PeopleSection::Patterns;
    if (name == "linking") return PeopleSection::Linking;
    return PeopleSection::None;
}

void SearchDebounce::arm(std::string text)
{
    pending_ = std::move(text);
    armed_ = true;
    // With TICKS at 3, the first three ticks count 3 to 0 and the fourth returns the search.
    ticks_left_ = TICKS;
}

std::optional<std::optional<std::string>> SearchDebounce::tick()
{
    if (!armed_) return std::nullopt;
    if (ticks_left_ > 0) {
        --ticks_left_;
        return std::nullopt;
    }
    armed_ = false;
    std::string text = pending_.value_or("");
    pending_.reset();
    constexpr std::string_view blanks = " \t\n\r\f\v";
    auto first = text.find_first_not_of(blanks);
    // Blank text still yields an answer, an empty inner optional, so the caller sends a search
    // with no text rather than nothing.
    if (first == std::string::npos) return std::optional<std::string> {};
    auto last = text.find_last_not_of(blanks);
    return std::optional<std::string> {text.substr(first, last - first + 1)};
}

} // namespace quendry::page::people
