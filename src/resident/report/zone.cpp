#include "resident/report/zone.hpp"

#include "core/text.hpp"

#include <glib.h>

#include <unistd.h>

#include <array>
#include <fstream>
#include <iterator>

namespace quendry::resident::report {

namespace {

std::optional<std::string> zone_from_link(const std::filesystem::path& link)
{
    std::array<char, 4096> buffer {};
    auto length = ::readlink(link.c_str(), buffer.data(), buffer.size());
    if (length < 0 || static_cast<std::size_t>(length) >= buffer.size()) return std::nullopt;
    std::string_view target(buffer.data(), static_cast<std::size_t>(length));
    if (!g_utf8_validate(target.data(), static_cast<gssize>(target.size()), nullptr)) return std::nullopt;
    constexpr std::string_view marker = "zoneinfo/";
    auto at = target.rfind(marker);
    if (at == std::string_view::npos) return std::nullopt;
    auto name = target.substr(at + marker.size());
    if (name.starts_with("posix/")) name.remove_prefix(6);
    if (name.starts_with("right/")) name.remove_prefix(6);
    if (!valid_zone_name(name)) return std::nullopt;
    return std::string(name);
}

std::optional<std::string> zone_from_file(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad() || !g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return std::nullopt;
    std::string_view line(text);
    line = core::trim_white_space(line.substr(0, line.find('\n')));
    if (!valid_zone_name(line)) return std::nullopt;
    return std::string(line);
}

} // namespace

bool valid_zone_name(std::string_view name)
{
    if (name.empty() || name.size() > 64) return false;
    for (unsigned char c : name) {
        bool allowed = g_ascii_isalnum(c) || c == '+' || c == '-' || c == '/' || c == '_';
        if (!allowed) return false;
    }
    if (name.find("..") != std::string_view::npos) return false;
    return name.front() != '/' && name.back() != '/' && name.find("//") == std::string_view::npos;
}

std::optional<std::string> system_zone(const std::filesystem::path& root)
{
    if (auto zone = zone_from_link(root / "etc/localtime")) return zone;
    return zone_from_file(root / "etc/timezone");
}

} // namespace quendry::resident::report
