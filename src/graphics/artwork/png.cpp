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

// The image data, which arrives split over the IDAT chunks, inflated as one
// zlib stream a row at a time, so that no buffer for the whole inflated
// image is ever made. Counts what it produced against the most a limited
// decode accepts.
class ImageData {
public:
    ImageData(const std::vector<std::span<const uint8_t>>& parts, uint64_t max_out)
        : parts_(parts)
        , max_out_(max_out)
    {
        failed_ = !inflater_.ok();
    }

    // Fills out with the next count bytes; fewer when the stream ends, fails
    // or passes the limit first.
    size_t read(uint8_t* out, size_t count)
    {
        size_t done = 0;
        while (done < count && !ended_ && !failed_ && !too_large_) {
            z_stream& zs = inflater_.get();
            if (zs.avail_in == 0) {
                feed();
            }
            const size_t room = size_t(std::min<uint64_t>({count - done, max_out_ - produced_, UINT_MAX}));
            zs.next_out = out + done;
            zs.avail_out = uInt(room);
            const int rc = inflate(&zs, Z_NO_FLUSH);
            const size_t made = room - zs.avail_out;
            done += made;
            produced_ += made;
            // Reaching the limit is one byte too many, even when the stream
            // ends there.
            if (produced_ >= max_out_) {
                too_large_ = true;
            }
            if (rc == Z_STREAM_END) {
                ended_ = true;
            } else if (rc == Z_OK || (rc == Z_BUF_ERROR && (zs.avail_out == 0 || part_ < parts_.size()))) {
                continue;
            } else {
                failed_ = true;
            }
        }
        return done;
    }

    // Passes over count bytes, keeping none; false when they are not all there.
    bool skip(uint64_t count)
    {
        std::array<uint8_t, 4096> sink;
        while (count > 0) {
            const size_t want = size_t(std::min<uint64_t>(count, sink.size()));
            if (read(sink.data(), want) != want) {
                return false;
            }
            count -= want;
        }
        return true;
    }

    // Inflates what follows the last row: it is ignored, but the stream must
    // still be valid and within the limit.
    void finish()
    {
        std::array<uint8_t, 4096> sink;
        while (!ended_ && !failed_ && !too_large_) {
            read(sink.data(), sink.size());
        }
    }

    bool failed() const { return failed_; }
    bool too_large() const { return too_large_; }

private:
    void feed()
    {
        while (part_ < parts_.size() && part_offset_ == parts_[part_].size()) {
            ++part_;
            part_offset_ = 0;
        }
        if (part_ < parts_.size()) {
            const size_t take = std::min<size_t>(parts_[part_].size() - part_offset_, UINT_MAX);
            z_stream& zs = inflater_.get();
            zs.next_in = const_cast<Bytef*>(parts_[part_].data() + part_offset_);
            zs.avail_in = uInt(take);
            part_offset_ += take;
            if (part_offset_ == parts_[part_].size()) {
                ++part_;
                part_offset_ = 0;
            }
        }
    }

    InflateStream inflater_;
    const std::vector<std::span<const uint8_t>>& parts_;
    size_t part_ = 0;
    size_t part_offset_ = 0;
    uint64_t max_out_ = 0;
    uint64_t produced_ = 0;
    bool ended_ = false;
    bool failed_ = false;
    bool too_large_ = false;
};

// Four bytes side by side, widened so that sums and differences of bytes
// cannot wrap.
using Lanes = int16_t __attribute__((vector_size(8)));

Lanes load_lanes(const uint8_t* p)
{
    return Lanes {p[0], p[1], p[2], p[3]};
}

// The Paeth predictor for the four lanes at once, with the standard choice:
// left when it is closest (ties included), then above, then upper left.
Lanes paeth_lanes(Lanes a, Lanes b, Lanes c)
{
    const Lanes p = a + b - c;
    const Lanes pa = p > a ? p - a : a - p;
    const Lanes pb = p > b ? p - b : b - p;
    const Lanes pc = p > c ? p - c : c - p;
    return (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
}

// Rebuilds one row in place from its raw bytes and the row above (all zeros
// for the first row of a pass); additions wrap modulo 256. Both rows carry
// zero bytes before their first pixel, so that bytes to the left of the
// first pixel read as 0 without a test per byte.
template <size_t BPP> void unfilter_row(uint8_t type, uint8_t* cur, const uint8_t* prev, size_t len)
{
    // The pixel to the left, and the one above it, through pointers moved
    // back once: an index written as `i - BPP` is unsigned, and below BPP it
    // wraps to an offset far outside the buffer.
    const uint8_t* const left = cur - BPP;
    const uint8_t* const upper_left = prev - BPP;
    switch (type) {
    case 0:
        break;
    case 1:
        for (size_t i = 0; i < len; ++i) {
            cur[i] = uint8_t(cur[i] + left[i]);
        }
        break;
    case 2:
        for (size_t i = 0; i < len; ++i) {
            cur[i] = uint8_t(cur[i] + prev[i]);
        }
        break;
    case 3:
        for (size_t i = 0; i < len; ++i) {
            cur[i] = uint8_t(cur[i] + ((unsigned(left[i]) + unsigned(prev[i])) >> 1));
        }
        break;
    default:
        // One pixel at a time, its channels side by side; the fourth lane of
        // a three-byte pixel is computed and dropped.
        for (size_t i = 0; i < len; i += BPP) {
            const Lanes predicted = paeth_lanes(load_lanes(left + i), load_lanes(prev + i), load_lanes(upper_left + i));
            for (size_t k = 0; k < BPP; ++k) {
                cur[i + k] = uint8_t(cur[i + k] + uint8_t(predicted[k]));
            }
        }
        break;
    }
}

// Two row buffers, each with four zero bytes before the row (the filter type
// byte is read into the last of them, then zeroed) and a spare byte after it
// for four-lane reads of a three-byte pixel.
struct RowBuffers {
    static constexpr size_t LEAD = 4;
    std::vector<uint8_t> storage;
    size_t stride = 0;

    explicit RowBuffers(size_t widest)
        : storage(2 * (widest + LEAD + 1), 0)
        , stride(widest + LEAD + 1)
    {
    }
    uint8_t* row(size_t i) { return storage.data() + i * stride + LEAD; }
};

template <size_t BPP>
void decode_pass_rows(const Header& h, const Pass& pass, const PassSize& size, ImageData& data, RowBuffers& rows,
    uint8_t* pixels, std::optional<PngError>& failure)
{
    const size_t len = size_t(size.width) * BPP;
    size_t current = 0;
    std::fill_n(rows.row(1), len, uint8_t(0));
    for (uint64_t r = 0; r < size.height; ++r) {
        uint8_t* cur = rows.row(current);
        const uint8_t* prev = rows.row(1 - current);
        if (data.read(cur - 1, len + 1) != len + 1) {
            failure = error(PngErrorKind::Truncated);
            return;
        }
        const uint8_t type = cur[-1];
        cur[-1] = 0;
        if (type > 4) {
            failure = PngError {PngErrorKind::BadFilter, {}, type};
            return;
        }
        unfilter_row<BPP>(type, cur, prev, len);

        uint8_t* out = pixels + (size_t(pass.y0 + r * pass.dy) * h.width + pass.x0) * 4;
        const size_t step = size_t(pass.dx) * 4;
        if (BPP == 4 && pass.dx == 1) {
            std::memcpy(out, cur, len);
        } else if (BPP == 4) {
            for (size_t i = 0; i < size.width; ++i, out += step) {
                std::memcpy(out, cur + i * 4, 4);
            }
        } else {
            for (size_t i = 0; i < size.width; ++i, out += step) {
                out[0] = cur[i * 3];
                out[1] = cur[i * 3 + 1];
                out[2] = cur[i * 3 + 2];
                out[3] = 255;
            }
        }
        current = 1 - current;
    }
}

// Reads the rows' filter bytes without keeping any pixel: for an image whose
// rows the data cannot possibly hold, so that a header claiming a huge image
// over a few bytes fails without first reserving memory for it. Gives the
// error the full decode would give.
std::optional<PngError> check_rows(const Header& h, ImageData& data)
{
    for (const Pass& pass : passes_for(h)) {
        const PassSize size = pass_size(pass, h);
        for (uint64_t r = 0; r < size.height; ++r) {
            uint8_t type = 0;
            if (data.read(&type, 1) != 1 || !data.skip(size.width * h.channels)) {
                return error(PngErrorKind::Truncated);
            }
            if (type > 4) {
                return PngError {PngErrorKind::BadFilter, {}, type};
            }
        }
    }
    return std::nullopt;
}

std::optional<PngError> decode_rows(const Header& h, ImageData& data, RgbaImage& image)
{
    image.width = h.width;
    image.height = h.height;
    image.pixels.assign(size_t(h.width) * h.height * 4, 0);

    size_t widest = 0;
    for (const Pass& pass : passes_for(h)) {
        widest = std::max(widest, size_t(pass_size(pass, h).width) * h.channels);
    }
    RowBuffers rows(widest);
    std::optional<PngError> failure;
    for (const Pass& pass : passes_for(h)) {
        const PassSize size = pass_size(pass, h);
        if (size.height == 0) {
            continue;
        }
        if (h.channels == 4) {
            decode_pass_rows<4>(h, pass, size, data, rows, image.pixels.data(), failure);
        } else {
            decode_pass_rows<3>(h, pass, size, data, rows, image.pixels.data(), failure);
        }
        if (failure) {
            break;
        }
    }
    return failure;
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

    // A stream that is not valid zlib, or inflates past the limit, is
    // reported as such whatever its rows hold; then an image too large to
    // address; only then the first fault in the rows.
    ImageData data(image_data, max_out);
    const bool addressable = uint64_t(header->width) * header->height < (uint64_t(1) << 62);
    // Deflate expands at most about 1032 to 1: rows beyond that can never
    // arrive, and their pixels are not worth reserving.
    const bool fillable = addressable && expected_inflated_size(*header) <= image_data_size * 1040 + 1024;
    RgbaImage image;
    std::optional<PngError> row_failure;
    if (fillable) {
        row_failure = decode_rows(*header, data, image);
    } else if (addressable) {
        row_failure = check_rows(*header, data);
        if (!row_failure) {
            row_failure = error(PngErrorKind::Truncated);
        }
    }
    data.finish();
    if (data.failed()) {
        return std::unexpected(error(PngErrorKind::Inflate));
    }
    if (data.too_large()) {
        return std::unexpected(error(PngErrorKind::TooLarge));
    }
    if (!addressable) {
        return std::unexpected(error(PngErrorKind::TooLarge));
    }
    if (row_failure) {
        return std::unexpected(*row_failure);
    }
    return image;
}

} // namespace quendry::graphics::artwork
