/*
 * Decodes standard base64 strictly. A 256-entry table, built at compile time, maps each alphabet
 * character to its six-bit value and every other byte to INVALID. Each group of four characters
 * gives three bytes, and a padded last group gives fewer.
 */
#include "page/money/base64.hpp"

#include <array>

namespace quendry::page::money {

namespace {

constexpr int INVALID = -1;

constexpr std::array<int, 256> make_table()
{
    std::array<int, 256> table {};
    table.fill(INVALID);
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
    return table;
}

constexpr auto TABLE = make_table();

} // namespace

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text)
{
    if (text.empty() || text.size() % 4 != 0) return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t at = 0; at < text.size(); at += 4) {
        bool last = at + 4 == text.size();
        auto group = text.substr(at, 4);
        std::size_t padding = 0;
        // Padding is looked for only in the last group. An "=" anywhere else reaches the table,
        // finds INVALID and fails the decode.
        if (last && group[3] == '=') padding = group[2] == '=' ? 2 : 1;
        int v[4] = {0, 0, 0, 0};
        for (std::size_t i = 0; i < 4 - padding; ++i) {
            v[i] = TABLE[static_cast<unsigned char>(group[i])];
            if (v[i] == INVALID) return std::nullopt;
        }
        auto bits = (static_cast<std::uint32_t>(v[0]) << 18) | (static_cast<std::uint32_t>(v[1]) << 12)
            | (static_cast<std::uint32_t>(v[2]) << 6) | static_cast<std::uint32_t>(v[3]);
        // With two "=" only eight bits are used, so the low four bits of the second character must
        // be zero. With one "=", the low two bits of the third character must be zero.
        if (padding == 2 && (v[1] & 0x0F) != 0) return std::nullopt;
        if (padding == 1 && (v[2] & 0x03) != 0) return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(bits >> 16));
        if (padding < 2) out.push_back(static_cast<std::uint8_t>(bits >> 8));
        // One byte comes from a group with two "=", two bytes from a group with one, and three
        // otherwise. So an 8-character text ending in "==" decodes to 4 bytes.
        if (padding < 1) out.push_back(static_cast<std::uint8_t>(bits));
    }
    return out;
}

} // namespace quendry::page::money
