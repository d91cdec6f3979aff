// The GTK-free parts of the People page's 100 ms tick: which section a view
// stack child names, and the countdown that sends a search only once the
// person stopped typing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quendry::page::people {

enum class PeopleSection : std::uint8_t { Directory = 0, Patterns = 1, Linking = 2, None = 3 };

PeopleSection section_from_name(std::string_view name);

// Each keystroke replaces the pending text and starts the countdown again,
// so a quick run of keystrokes sends one search, the last.
class SearchDebounce {
public:
    static constexpr std::uint32_t TICKS = 3;

    void arm(std::string text);
    bool armed() const { return armed_; }
    // One tick: none while counting down or unarmed; when it runs out, the
    // search to send (none inside when the trimmed text is empty).
    std::optional<std::optional<std::string>> tick();

private:
    std::optional<std::string> pending_;
    bool armed_ = false;
    std::uint32_t ticks_left_ = 0;
};

} // namespace quendry::page::people
