#include "support/png_writer.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <stdexcept>

namespace quendry::test {

namespace {

struct Pass {
    uint32_t x0, y0, dx, dy;
};

constexpr std::array<Pass, 7> ADAM7 = {{
    {0, 0, 8, 8},
    {4, 0, 8, 8},
    {0, 4, 4, 8},
    {2, 0, 4, 4},
    {0, 2, 2, 4},
    {1, 0, 2, 2},
    {0, 1, 1, 2},
}};

void put_be32(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

uint8_t paeth(int a, int b, int c)
{
    int p = a + b - c;
    int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) {
        return uint8_t(a);
    }
    return uint8_t(pb <= pc ? b : c);
}

void filter_row(
    uint8_t type, std::span<const uint8_t> cur, std::span<const uint8_t> prev, size_t bpp, std::vector<uint8_t>& out)
{
    out.push_back(type);
    for (size_t i = 0; i < cur.size(); ++i) {
        int a = i >= bpp ? cur[i - bpp] : 0;
        int b = prev[i];
        int c = i >= bpp ? prev[i - bpp] : 0;
        int predictor = 0;
        switch (type) {
        case 1:
            predictor = a;
            break;
        case 2:
            predictor = b;
            break;
        case 3:
            predictor = (a + b) / 2;
            break;
        case 4:
            predictor = paeth(a, b, c);
            break;
        default:
            break;
        }
        out.push_back(uint8_t(cur[i] - predictor));
    }
}

} // namespace

std::vector<uint8_t> png_header_data(uint32_t width, uint32_t height, uint8_t bit_depth, uint8_t colour_type,
    uint8_t compression, uint8_t filter, uint8_t interlace)
{
    std::vector<uint8_t> data;
    put_be32(data, width);
    put_be32(data, height);
    data.insert(data.end(), {bit_depth, colour_type, compression, filter, interlace});
    return data;
}

std::vector<uint8_t> png_from_chunks(std::span<const PngChunk> chunks, bool bad_crc)
{
    std::vector<uint8_t> out = {137, 80, 78, 71, 13, 10, 26, 10};
    for (const PngChunk& chunk : chunks) {
        put_be32(out, uint32_t(chunk.data.size()));
        size_t type_at = out.size();
        out.insert(out.end(), chunk.type.begin(), chunk.type.end());
        out.insert(out.end(), chunk.data.begin(), chunk.data.end());
        uLong crc = crc32(0, out.data() + type_at, uInt(out.size() - type_at));
        put_be32(out, uint32_t(bad_crc ? crc ^ 0xA5A5A5A5u : crc));
    }
    return out;
}

std::vector<uint8_t> png_scanlines(
    uint32_t width, uint32_t height, std::span<const uint8_t> pixels, const PngOptions& options)
{
    const size_t channels = size_t(options.channels);
    if (pixels.size() != size_t(width) * height * channels) {
        throw std::invalid_argument("pixel count does not match the image size");
    }
    std::vector<Pass> passes;
    if (options.interlaced) {
        passes.assign(ADAM7.begin(), ADAM7.end());
    } else {
        passes.push_back({0, 0, 1, 1});
    }
    std::vector<uint8_t> out;
    for (const Pass& pass : passes) {
        if (pass.x0 >= width || pass.y0 >= height) {
            continue;
        }
        size_t pass_width = (width - pass.x0 + pass.dx - 1) / pass.dx;
        size_t pass_height = (height - pass.y0 + pass.dy - 1) / pass.dy;
        std::vector<uint8_t> prev(pass_width * channels, 0);
        std::vector<uint8_t> cur(pass_width * channels);
        for (size_t r = 0; r < pass_height; ++r) {
            size_t y = pass.y0 + r * pass.dy;
            for (size_t i = 0; i < pass_width; ++i) {
                size_t x = pass.x0 + i * pass.dx;
                for (size_t c = 0; c < channels; ++c) {
                    cur[i * channels + c] = pixels[(y * width + x) * channels + c];
                }
            }
            uint8_t type = options.filter ? *options.filter : uint8_t(r % 5);
            filter_row(type > 4 ? 0 : type, cur, prev, channels, out);
            out[out.size() - cur.size() - 1] = type;
            std::swap(prev, cur);
        }
    }
    out.insert(out.end(), options.trailing.begin(), options.trailing.end());
    return out;
}

std::vector<uint8_t> zlib_compress(std::span<const uint8_t> bytes, int level)
{
    uLongf size = compressBound(uLong(bytes.size()));
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, bytes.data(), uLong(bytes.size()), level) != Z_OK) {
        throw std::runtime_error("zlib compression failed");
    }
    out.resize(size);
    return out;
}

std::vector<uint8_t> encode_png(
    uint32_t width, uint32_t height, std::span<const uint8_t> pixels, const PngOptions& options)
{
    std::vector<uint8_t> compressed = zlib_compress(png_scanlines(width, height, pixels, options), options.level);
    uint8_t colour_type = options.colour_type.value_or(options.channels == 4 ? 6 : 2);
    uint8_t interlace = options.interlace_method.value_or(options.interlaced ? 1 : 0);

    std::vector<PngChunk> chunks = options.before_header;
    const uint8_t depth = options.bit_depth.value_or(8);
    chunks.push_back({"IHDR", png_header_data(width, height, depth, colour_type, 0, 0, interlace)});
    chunks.insert(chunks.end(), options.after_header.begin(), options.after_header.end());
    size_t parts = std::max<size_t>(options.idat_chunks, 1);
    size_t per_part = (compressed.size() + parts - 1) / parts;
    for (size_t at = 0, i = 0; i < parts; ++i) {
        size_t take = std::min(per_part, compressed.size() - at);
        chunks.push_back({"IDAT", std::vector<uint8_t>(compressed.begin() + at, compressed.begin() + at + take)});
        at += take;
    }
    if (options.end) {
        chunks.push_back({"IEND", {}});
    }
    return png_from_chunks(chunks, options.bad_crc);
}

} // namespace quendry::test
