// The export row's progress label.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quendry::page::settings {

// A known total above zero gives a whole percentage; otherwise the bytes
// received so far ("1.5 KB").
std::string export_progress_text(std::uint64_t received, std::optional<std::uint64_t> total);

// The bar's fraction for a known total above zero, at most 1; none leaves
// the bar as it is (no total pulses it, a total of zero changes nothing).
std::optional<double> export_progress_fraction(std::uint64_t received, std::optional<std::uint64_t> total);

} // namespace quendry::page::settings
