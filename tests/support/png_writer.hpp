#pragma once

// Writes PNG files for fixtures and generated assets: 8-bit RGB or RGBA,
// plain or Adam7, with a chosen filter per row, and the faults a decoder must
// handle (wrong CRCs, split or missing chunks, extra inflated bytes, chunks
// out of order). Needs only zlib and the standard library.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quendry::test {

struct PngChunk {
    std::string type;
    std::vector<uint8_t> data;
};

struct PngOptions {
    // 3 (colour type 2) or 4 (colour type 6).
    int channels = 4;
    bool interlaced = false;
    // Filter type of every row; none cycles 0, 1, 2, 3, 4 over the rows of
    // each pass so that every filter is used. A value above 4 is written as
    // given (with the row left unfiltered) to make a bad filter byte.
    std::optional<uint8_t> filter;
    // The compressed stream is cut into this many IDAT chunks.
    size_t idat_chunks = 1;
    // zlib compression level.
    int level = 6;
    // Every chunk's CRC is written wrong.
    bool bad_crc = false;
    // Chunks written before IHDR, and between IHDR and the first IDAT.
    std::vector<PngChunk> before_header;
    std::vector<PngChunk> after_header;
    // Bytes added after the last row before compression.
    std::vector<uint8_t> trailing;
    // Whether an IEND chunk ends the file.
    bool end = true;
    // Overrides of IHDR bytes: bit depth, colour type, interlace method.
    std::optional<uint8_t> bit_depth;
    std::optional<uint8_t> colour_type;
    std::optional<uint8_t> interlace_method;
};

// The 13 data bytes of an IHDR chunk.
std::vector<uint8_t> png_header_data(uint32_t width, uint32_t height, uint8_t bit_depth, uint8_t colour_type,
    uint8_t compression, uint8_t filter, uint8_t interlace);

// The signature followed by the chunks, each with length and CRC.
std::vector<uint8_t> png_from_chunks(std::span<const PngChunk> chunks, bool bad_crc = false);

// The filter bytes and filtered rows of every pass, before compression.
// `pixels` holds width x height x channels bytes, rows top to bottom.
std::vector<uint8_t> png_scanlines(
    uint32_t width, uint32_t height, std::span<const uint8_t> pixels, const PngOptions& options);

std::vector<uint8_t> zlib_compress(std::span<const uint8_t> bytes, int level = 6);

// A complete PNG file of `pixels` (width x height x channels bytes).
std::vector<uint8_t> encode_png(
    uint32_t width, uint32_t height, std::span<const uint8_t> pixels, const PngOptions& options = {});

} // namespace quendry::test
