#pragma once

#include <string>

namespace quendry::page::people {

// One list row of the People page: a title and a subtitle, both plain text.
struct Row {
    std::string title;
    std::string subtitle {};

    bool operator==(const Row&) const = default;
};

} // namespace quendry::page::people
