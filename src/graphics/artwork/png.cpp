#include "graphics/artwork/png.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <limits>
#include <optional>

namespace quendry::graphics::artwork {

namespace {

constexpr std::array<uint8_t, 8> SIGNATURE = {137, 80, 78, 71, 13, 10, 26, 10};
constexpr uint64_t CAP_ALLOWANCE = 64;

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
constexpr std::array<Pass, 1> PROGRESSIVE = {{{0, 0, 1, 1}}};

struct Header {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t channels = 0;
    bool interlaced = false;
};

struct PassSize {
    uint64_t width = 0;
    uint64_t height = 0;
};

PngError error(PngErrorKind kind, std::string_view text = {})
{
    return PngError {kind, text, 0};
}

uint32_t read_be32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

bool type_is(const uint8_t* p, const char (&name)[5])
{
    return std::memcmp(p, name, 4) == 0;
}

std::span<const Pass> passes_for(const Header& h)
{
    if (h.interlaced) {
        return ADAM7;
    }
    return PROGRESSIVE;
}

// Zero for a pass the image is too small to have.
PassSize pass_size(const Pass& pass, const Header& h)
{
    if (pass.x0 >= h.width || pass.y0 >= h.height) {
        return {};
    }
    return {
        (uint64_t(h.width) - pass.x0 + pass.dx - 1) / pass.dx,
        (uint64_t(h.height) - pass.y0 + pass.dy - 1) / pass.dy,
    };
}

// The most inflated bytes a limited decode accepts (before the allowance):
// every row of every pass with its filter byte, at 4 bytes per pixel whatever
// the channel count. Counting per pass matters for Adam7, whose seven passes
// each add their own filter bytes.
std::optional<uint64_t> inflate_cap(const Header& h)
{
    uint64_t cap = 0;
    for (const Pass& pass : passes_for(h)) {
        PassSize size = pass_size(pass, h);
        if (size.height == 0) {
            continue;
        }
        uint64_t row = 0;
        uint64_t rows = 0;
        if (__builtin_mul_overflow(size.width, uint64_t(4), &row) || __builtin_add_overflow(row, uint64_t(1), &row)
            || __builtin_mul_overflow(size.height, row, &rows) || __builtin_add_overflow(cap, rows, &cap)) {
            return std::nullopt;
        }
    }
    uint64_t with_allowance = 0;
    if (__builtin_add_overflow(cap, CAP_ALLOWANCE, &with_allowance)) {
        return std::nullopt;
    }
    return cap;
}

// What a well-formed image inflates to; only a first guess at the buffer size.
uint64_t expected_inflated_size(const Header& h)
{
    constexpr uint64_t saturated = std::numeric_limits<uint64_t>::max();
    uint64_t total = 0;
    for (const Pass& pass : passes_for(h)) {
        PassSize size = pass_size(pass, h);
        uint64_t rows = 0;
        if (__builtin_mul_overflow(size.height, size.width * h.channels + 1, &rows)
            || __builtin_add_overflow(total, rows, &total)) {
            return saturated;
        }
    }
    return total;
}

class InflateStream {
public:
    InflateStream() { ok_ = inflateInit(&stream_) == Z_OK; }
    ~InflateStream()
    {
        if (ok_) {
            inflateEnd(&stream_);
        }
    }
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;

    bool ok() const { return ok_; }
    z_stream& get() { return stream_; }

private:
    z_stream stream_ {};
    bool ok_ = false;
};

// Inflates the image data, which arrives split over the IDAT chunks, as one
// zlib stream, producing at most max_out bytes.
std::expected<std::vector<uint8_t>, PngError> inflate_image_data(
    const std::vector<std::span<const uint8_t>>& parts, uint64_t max_out, uint64_t first_guess)
{
    InflateStream inflater;
    if (!inflater.ok()) {
        return std::unexpected(error(PngErrorKind::Inflate));
    }
    z_stream& zs = inflater.get();

    std::vector<uint8_t> out;
    out.resize(size_t(std::min<uint64_t>({max_out, std::max<uint64_t>(first_guess, 256), uint64_t(1) << 30})));
    size_t produced = 0;
    size_t part = 0;
    size_t part_offset = 0;

    for (;;) {
        if (zs.avail_in == 0) {
            while (part < parts.size() && part_offset == parts[part].size()) {
                ++part;
                part_offset = 0;
            }
            if (part < parts.size()) {
                size_t take = std::min<size_t>(parts[part].size() - part_offset, UINT_MAX);
                zs.next_in = const_cast<Bytef*>(parts[part].data() + part_offset);
                zs.avail_in = uInt(take);
                part_offset += take;
            }
        }
        if (produced == out.size()) {
            if (produced >= max_out) {
                break;
            }
            uint64_t grown = std::min<uint64_t>(max_out, uint64_t(out.size()) * 2);
            out.resize(size_t(grown));
        }
        size_t room = std::min<size_t>(out.size() - produced, UINT_MAX);
        zs.next_out = out.data() + produced;
        zs.avail_out = uInt(room);
        int rc = inflate(&zs, Z_NO_FLUSH);
        produced += room - zs.avail_out;
        if (rc == Z_STREAM_END) {
            break;
        }
        if (rc == Z_OK) {
            continue;
        }
        if (rc == Z_BUF_ERROR && zs.avail_out == 0) {
            continue;
        }
        if (rc == Z_BUF_ERROR && zs.avail_in == 0 && part < parts.size()) {
            continue;
        }
        return std::unexpected(error(PngErrorKind::Inflate));
    }
    out.resize(produced);
    return out;
}

uint8_t paeth(uint8_t a, uint8_t b, uint8_t c)
{
    int p = int(a) + int(b) - int(c);
    int pa = p > a ? p - a : a - p;
    int pb = p > b ? p - b : b - p;
    int pc = p > c ? p - c : c - p;
    if (pa <= pb && pa <= pc) {
        return a;
    }
    if (pb <= pc) {
        return b;
    }
    return c;
}

// Rebuilds one row from its raw bytes and the row above (all zeros for the
// first row of a pass); additions wrap modulo 256.
void unfilter_row(uint8_t type, const uint8_t* raw, const uint8_t* prev, uint8_t* cur, size_t len, size_t bpp)
{
    switch (type) {
    case 0:
        std::memcpy(cur, raw, len);
        break;
    case 1:
        for (size_t i = 0; i < len; ++i) {
            cur[i] = uint8_t(raw[i] + (i >= bpp ? cur[i - bpp] : 0));
        }
        break;
    case 2:
        for (size_t i = 0; i < len; ++i) {
            cur[i] = uint8_t(raw[i] + prev[i]);
        }
        break;
    case 3:
        for (size_t i = 0; i < bpp && i < len; ++i) {
            cur[i] = uint8_t(raw[i] + (prev[i] >> 1));
        }
        for (size_t i = bpp; i < len; ++i) {
            cur[i] = uint8_t(raw[i] + ((unsigned(cur[i - bpp]) + unsigned(prev[i])) >> 1));
        }
        break;
    default:
        for (size_t i = 0; i < bpp && i < len; ++i) {
            cur[i] = uint8_t(raw[i] + prev[i]);
        }
        for (size_t i = bpp; i < len; ++i) {
            cur[i] = uint8_t(raw[i] + paeth(cur[i - bpp], prev[i], prev[i - bpp]));
        }
        break;
    }
}

// Walks the rows' filter bytes before the output is allocated, so that a
// header claiming a huge image over a few bytes of data fails without first
// reserving memory for it. Gives the same error the row decode would give.
std::optional<PngError> check_rows(const Header& h, std::span<const uint8_t> data)
{
    size_t pos = 0;
    for (const Pass& pass : passes_for(h)) {
        PassSize size = pass_size(pass, h);
        uint64_t stride = size.width * h.channels + 1;
        for (uint64_t r = 0; r < size.height; ++r) {
            if (data.size() - pos < stride) {
                return error(PngErrorKind::Truncated);
            }
            if (data[pos] > 4) {
                return PngError {PngErrorKind::BadFilter, {}, data[pos]};
            }
            pos += size_t(stride);
        }
    }
    return std::nullopt;
}

RgbaImage decode_rows(const Header& h, std::span<const uint8_t> data)
{
    RgbaImage image;
    image.width = h.width;
    image.height = h.height;
    image.pixels.assign(size_t(h.width) * h.height * 4, 0);

    const size_t channels = h.channels;
    size_t widest = 0;
    for (const Pass& pass : passes_for(h)) {
        widest = std::max(widest, size_t(pass_size(pass, h).width) * channels);
    }
    std::vector<uint8_t> prev(widest);
    std::vector<uint8_t> cur(widest);

    size_t pos = 0;
    for (const Pass& pass : passes_for(h)) {
        PassSize size = pass_size(pass, h);
        if (size.height == 0) {
            continue;
        }
        const size_t len = size_t(size.width) * channels;
        std::fill_n(prev.begin(), len, uint8_t(0));
        for (uint64_t r = 0; r < size.height; ++r) {
            unfilter_row(data[pos], data.data() + pos + 1, prev.data(), cur.data(), len, channels);
            pos += len + 1;

            uint8_t* out = image.pixels.data() + (size_t(pass.y0 + r * pass.dy) * h.width + pass.x0) * 4;
            const size_t step = size_t(pass.dx) * 4;
            if (channels == 4 && pass.dx == 1) {
                std::memcpy(out, cur.data(), len);
            } else if (channels == 4) {
                for (size_t i = 0; i < size.width; ++i, out += step) {
                    std::memcpy(out, cur.data() + i * 4, 4);
                }
            } else {
                for (size_t i = 0; i < size.width; ++i, out += step) {
                    out[0] = cur[i * 3];
                    out[1] = cur[i * 3 + 1];
                    out[2] = cur[i * 3 + 2];
                    out[3] = 255;
                }
            }
            std::swap(prev, cur);
        }
    }
    return image;
}

std::optional<PngError> read_header(std::span<const uint8_t> data, bool strict, uint32_t max_side, Header& header)
{
    if (strict && data.size() != 13) {
        return error(PngErrorKind::ChunkOrder);
    }
    if (data.size() < 13) {
        return error(PngErrorKind::Truncated);
    }
    if (data[8] != 8) {
        return error(PngErrorKind::Unsupported, "bit depth");
    }
    uint32_t channels = 0;
    if (data[9] == 2) {
        channels = 3;
    } else if (data[9] == 6) {
        channels = 4;
    } else {
        return error(PngErrorKind::Unsupported, "colour type");
    }
    if (data[10] != 0 || data[11] != 0) {
        return error(PngErrorKind::Unsupported, "compression or filter method");
    }
    if (data[12] > 1) {
        return error(PngErrorKind::Unsupported, "interlace method");
    }
    uint32_t width = read_be32(data.data());
    uint32_t height = read_be32(data.data() + 4);
    if (width == 0 || height == 0) {
        return error(PngErrorKind::Unsupported, "empty image");
    }
    if (max_side != PNG_NO_LIMIT && (width > max_side || height > max_side)) {
        return error(PngErrorKind::TooLarge);
    }
    header = Header {width, height, channels, data[12] == 1};
    return std::nullopt;
}

} // namespace

std::expected<RgbaImage, PngError> decode_png(std::span<const uint8_t> bytes, uint32_t max_side, bool strict)
{
    if (bytes.size() < SIGNATURE.size() || !std::equal(SIGNATURE.begin(), SIGNATURE.end(), bytes.begin())) {
        return std::unexpected(error(PngErrorKind::NotPng));
    }
    if (bytes.size() < 12) {
        return std::unexpected(error(PngErrorKind::Truncated));
    }

    std::optional<Header> header;
    std::vector<std::span<const uint8_t>> image_data;
    uint64_t image_data_size = 0;
    size_t p = 8;
    bool first = true;
    for (;;) {
        if (bytes.size() - p < 8) {
            return std::unexpected(error(PngErrorKind::Truncated));
        }
        const uint32_t length = read_be32(bytes.data() + p);
        const uint8_t* type = bytes.data() + p + 4;
        if (strict && first && !type_is(type, "IHDR")) {
            return std::unexpected(error(PngErrorKind::ChunkOrder));
        }
        first = false;
        if (length > bytes.size() - p - 8) {
            return std::unexpected(error(PngErrorKind::Truncated));
        }
        std::span<const uint8_t> data = bytes.subspan(p + 8, length);
        if (type_is(type, "IDAT")) {
            image_data.push_back(data);
            image_data_size += length;
        } else if (type_is(type, "IEND")) {
            if (!header) {
                return std::unexpected(error(PngErrorKind::Truncated));
            }
            break;
        } else if (type_is(type, "IHDR")) {
            Header next;
            if (auto failure = read_header(data, strict, max_side, next)) {
                return std::unexpected(*failure);
            }
            header = next;
        }
        p += 8 + size_t(length);
        if (bytes.size() - p < 4) {
            return std::unexpected(error(PngErrorKind::Truncated));
        }
        p += 4;
    }

    uint64_t max_out = std::numeric_limits<uint64_t>::max();
    if (max_side != PNG_NO_LIMIT) {
        std::optional<uint64_t> cap = inflate_cap(*header);
        if (!cap) {
            return std::unexpected(error(PngErrorKind::TooLarge));
        }
        // One byte past the allowance is enough to tell that the data is too large.
        max_out = *cap + CAP_ALLOWANCE + 1;
    }
    // Deflate expands at most about 1032 to 1, so a header cannot make the
    // first buffer larger than the data could ever fill.
    uint64_t guess = std::min(expected_inflated_size(*header), image_data_size * 1040 + 1024) + 1;
    auto inflated = inflate_image_data(image_data, max_out, guess);
    if (!inflated) {
        return std::unexpected(inflated.error());
    }
    if (max_side != PNG_NO_LIMIT && inflated->size() > max_out - 1) {
        return std::unexpected(error(PngErrorKind::TooLarge));
    }

    if (uint64_t(header->width) * header->height >= (uint64_t(1) << 62)) {
        return std::unexpected(error(PngErrorKind::TooLarge));
    }
    if (auto failure = check_rows(*header, *inflated)) {
        return std::unexpected(*failure);
    }
    return decode_rows(*header, *inflated);
}

} // namespace quendry::graphics::artwork
