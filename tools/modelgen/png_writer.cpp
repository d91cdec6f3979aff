/*
 * Encodes an RGBA pixel block as a PNG: the signature, an IHDR chunk, one IDAT chunk holding the
 * zlib-compressed rows, and an empty IEND chunk. put_chunk frames each chunk's data with a
 * big-endian length and a CRC.
 */
#include "png_writer.hpp"

#include <zlib.h>

#include <array>
#include <cstdlib>
#include <string_view>

namespace quendry::tools::modelgen {

namespace {

void put_be32(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(uint8_t(value >> 24));
    out.push_back(uint8_t(value >> 16));
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

void put_chunk(std::vector<uint8_t>& out, std::string_view type, std::span<const uint8_t> data)
{
    put_be32(out, uint32_t(data.size()));
    // The CRC covers the type and data but not the length, so it starts after the four length
    // bytes.
    const size_t start = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0L, out.data() + start, uInt(out.size() - start));
    put_be32(out, uint32_t(crc));
}

} // namespace

std::vector<uint8_t> write_png_rgba(uint32_t width, uint32_t height, std::span<const uint8_t> pixels)
{
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

    std::vector<uint8_t> header;
    put_be32(header, width);
    put_be32(header, height);
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA, deflate, adaptive filters, not interlaced
    put_chunk(out, "IHDR", header);

    // Every row with filter type "none".
    std::vector<uint8_t> raw;
    // Each row is one filter byte then width x 4 pixel bytes; pixels must hold height rows of that
    // size.
    const size_t row_bytes = size_t(width) * 4;
    raw.reserve((row_bytes + 1) * height);
    for (uint32_t y = 0; y < height; ++y) {
        raw.push_back(0);
        raw.insert(
            raw.end(), pixels.begin() + ptrdiff_t(y * row_bytes), pixels.begin() + ptrdiff_t((y + 1) * row_bytes));
    }
    // compressBound gives room for the worst case; the buffer is then cut to the size compress2
    // reports.
    uLongf packed_size = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(packed_size);
    // Level 9 gives the smallest output; failure stops the program.
    if (compress2(packed.data(), &packed_size, raw.data(), uLong(raw.size()), 9) != Z_OK) {
        std::abort();
    }
    packed.resize(packed_size);
    put_chunk(out, "IDAT", packed);
    put_chunk(out, "IEND", {});
    return out;
}

} // namespace quendry::tools::modelgen
