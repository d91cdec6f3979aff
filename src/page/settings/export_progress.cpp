#include "page/settings/export_progress.hpp"

#include <algorithm>
#include <cmath>
#include <format>

namespace quendry::page::settings {

std::string export_progress_text(std::uint64_t received, std::optional<std::uint64_t> total)
{
    if (total && *total > 0) {
        double percent = std::clamp(static_cast<double>(received) / static_cast<double>(*total) * 100.0, 0.0, 100.0);
        return std::format("{:.0f}%", std::floor(percent));
    }
    constexpr std::uint64_t KIB = 1024;
    constexpr std::uint64_t MIB = 1024 * 1024;
    if (received < KIB) return std::format("{} B", received);
    if (received < MIB) return std::format("{:.1f} KB", static_cast<double>(received) / KIB);
    return std::format("{:.1f} MB", static_cast<double>(received) / MIB);
}

std::optional<double> export_progress_fraction(std::uint64_t received, std::optional<std::uint64_t> total)
{
    if (!total || *total == 0) return std::nullopt;
    return std::min(1.0, static_cast<double>(received) / static_cast<double>(*total));
}

} // namespace quendry::page::settings
