#include "page/settings/elapsed.hpp"

namespace quendry::page::settings {

namespace {

std::string about(std::int64_t n, const char* unit)
{
    std::string text = "About " + std::to_string(n) + " " + unit;
    if (n != 1) text += "s";
    return text + " ago";
}

} // namespace

std::string describe_elapsed(std::optional<std::chrono::seconds> elapsed)
{
    if (!elapsed) return "Not since this window opened";
    auto s = elapsed->count();
    if (s < 60) return "Just now";
    if (s < 3600) return about(s / 60, "minute");
    return about(s / 3600, "hour");
}

} // namespace quendry::page::settings
