// Strict standard base64: the logos of institution marks come from the
// network, so anything but the canonical form is refused.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quendry::page::money {

// None for an empty text, a length that is not a multiple of four, a
// character outside the alphabet (white space included), padding anywhere
// but the end of the last group or more than two "=", and unused bits that
// are not zero.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text);

} // namespace quendry::page::money
