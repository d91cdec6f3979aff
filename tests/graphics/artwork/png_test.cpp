/*
 * Tests decode_png by encoding images with the test PNG writer and checking the decoded RGBA
 * output both against the source pixels and against libpng's decoding of the same file. Pixel
 * tests sweep sizes, channel counts, interlacing and filter choices; error cases alter a single
 * chunk or header field and expect a given PngErrorKind, text and filter byte. Later tests cover
 * the two optional arguments: strict mode, under which chunk order and header length matter, and a
 * side limit, which also caps how much inflated data is accepted and refuses sizes that cannot be
 * held.
 */
#include "graphics/artwork/png.hpp"

#include "libpng_oracle.hpp"
#include "support/png_writer.hpp"

#include <gtest/gtest.h>

#include <format>

using namespace quendry::graphics::artwork;
using quendry::test::encode_png;
using quendry::test::PngChunk;
using quendry::test::PngOptions;

namespace {

// Pixels with gradients and noise, so that every filter has work to do.
std::vector<uint8_t> test_pixels(uint32_t width, uint32_t height, int channels, uint32_t seed = 1)
{
    // Casting to size_t before multiplying keeps width x height x channels from overflowing 32
    // bits.
    std::vector<uint8_t> pixels(size_t(width) * height * channels);
    // A linear congruential sequence seeded per image, so each call gives noise that differs by
    // seed but repeats from run to run.
    uint32_t state = seed * 2654435761u + 12345;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                state = state * 1664525u + 1013904223u;
                // The top three bits of the state give noise from 0 to 7 over a gradient that
                // differs per channel.
                uint8_t noise = uint8_t(state >> 29);
                // The uint8_t cast wraps the sum modulo 256: x = 100, y = 0, c = 0 and noise 3
                // give 303, stored as 47.
                pixels[(size_t(y) * width + x) * channels + c] = uint8_t(x * (3 + c) + y * (5 - c) + noise);
            }
        }
    }
    return pixels;
}

std::vector<uint8_t> as_rgba(const std::vector<uint8_t>& pixels, int channels)
{
    // RGBA sources are already in the decoder's output form.
    if (channels == 4) {
        return pixels;
    }
    std::vector<uint8_t> rgba;
    for (size_t i = 0; i < pixels.size(); i += 3) {
        // Each decoded RGB pixel gains an opaque alpha of 255.
        rgba.insert(rgba.end(), {pixels[i], pixels[i + 1], pixels[i + 2], 255});
    }
    return rgba;
}

PngError failure(PngErrorKind kind, std::string_view text = {})
{
    // Filter 0 is the value for errors that carry no filter byte.
    return PngError {kind, text, 0};
}

std::vector<uint8_t> header(uint32_t w, uint32_t h, uint8_t depth = 8, uint8_t colour = 6, uint8_t compression = 0,
    uint8_t filter = 0, uint8_t interlace = 0)
{
    return quendry::test::png_header_data(w, h, depth, colour, compression, filter, interlace);
}

// A file of the given chunks, with one valid 1 x 1 RGBA image stream as IDAT
// wherever "IDAT" appears without data.
std::vector<uint8_t> file_of(std::vector<PngChunk> chunks)
{
    // One row of a 1 x 1 RGBA image, filter byte 0 and then four channel bytes, which
    // ChunkOrderOnlyMattersInStrictMode expects to get back as 1 to 4.
    const uint8_t row[] = {0, 1, 2, 3, 4};
    for (PngChunk& chunk : chunks) {
        if (chunk.type == "IDAT" && chunk.data.empty()) {
            // Only IDAT chunks left empty are filled in; ones given data keep it, so a case can
            // still supply a bad or cut stream.
            chunk.data = quendry::test::zlib_compress(row);
        }
    }
    return quendry::test::png_from_chunks(chunks);
}

std::expected<RgbaImage, PngError> decode(
    const std::vector<uint8_t>& bytes, uint32_t limit = PNG_NO_LIMIT, bool strict = false)
{
    // By default there is no side limit and chunk order is lenient.
    return decode_png(bytes, limit, strict);
}

} // namespace

TEST(Png, MatchesLibpngPixelForPixel)
{
    struct Size {
        uint32_t w, h;
    };
    // Sides that are not multiples of 8 leave some Adam7 passes with partial rows, and 1 x 1
    // leaves most passes empty.
    const Size sizes[] = {{1, 1}, {2, 3}, {3, 3}, {5, 7}, {8, 8}, {13, 9}, {33, 17}, {9, 40}};
    // nullopt leaves the filter choice to the encoder; 0 to 4 force one PNG filter type.
    const std::optional<uint8_t> filters[] = {std::nullopt, 0, 1, 2, 3, 4};
    int checked = 0;
    for (auto [w, h] : sizes) {
        for (int channels : {3, 4}) {
            for (bool interlaced : {false, true}) {
                for (auto filter : filters) {
                    PngOptions options;
                    options.channels = channels;
                    options.interlaced = interlaced;
                    options.filter = filter;
                    // The seed depends on the size, so different sizes get different pixels.
                    auto pixels = test_pixels(w, h, channels, w * 31 + h);
                    auto file = encode_png(w, h, pixels, options);
                    std::string label = std::format("{}x{} channels {} interlaced {} filter {}", w, h, channels,
                        interlaced, filter ? int(*filter) : -1);

                    auto oracle = quendry::test::libpng_decode(file);
                    ASSERT_TRUE(oracle) << label;
                    auto ours = decode(file);
                    ASSERT_TRUE(ours) << label;
                    EXPECT_EQ(ours->width, w) << label;
                    EXPECT_EQ(ours->height, h) << label;
                    EXPECT_EQ(ours->pixels, oracle->pixels) << label;
                    // Checking against libpng and against the source independently tests both the
                    // decoder and the test encoder.
                    EXPECT_EQ(ours->pixels, as_rgba(pixels, channels)) << label;
                    ++checked;
                }
            }
        }
    }
    // 8 sizes x 2 channel counts x 2 interlace modes x 6 filter choices make 192 decodes; the
    // count shows that no loop was skipped.
    EXPECT_EQ(checked, 8 * 2 * 2 * 6);
}

TEST(Png, FileVariantsMatchLibpng)
{
    struct Variant {
        const char* label;
        PngOptions options;
    };
    PngOptions split;
    split.idat_chunks = 5;
    PngOptions bad_crc;
    bad_crc.bad_crc = true;
    bad_crc.idat_chunks = 2;
    PngOptions extra_chunks;
    // Ancillary chunks after the header, which must leave the decoded image unchanged.
    extra_chunks.after_header = {{"tEXt", {'a', 0, 'b'}}, {"pHYs", std::vector<uint8_t>(9, 1)}};
    PngOptions trailing;
    // 500 extra bytes inside the image data, which the decoder accepts when no limit is given.
    trailing.trailing = std::vector<uint8_t>(500, 7);
    PngOptions interlaced_split;
    interlaced_split.interlaced = true;
    interlaced_split.idat_chunks = 9;
    // Stored blocks at level 0 spread over nine IDAT chunks make the compressed stream cross
    // several chunk boundaries.
    interlaced_split.level = 0;
    const Variant variants[] = {
        {"several IDAT chunks", split},
        {"all CRCs wrong", bad_crc},
        {"ancillary chunks", extra_chunks},
        {"extra inflated bytes", trailing},
        {"interlaced over stored blocks in many IDATs", interlaced_split},
    };
    for (const auto& v : variants) {
        // 23 x 19 is odd on both sides, and seed 7 fixes the pixels for every variant.
        auto pixels = test_pixels(23, 19, v.options.channels, 7);
        auto file = encode_png(23, 19, pixels, v.options);
        auto ours = decode(file);
        ASSERT_TRUE(ours) << v.label;
        EXPECT_EQ(ours->pixels, as_rgba(pixels, v.options.channels)) << v.label;
        if (!v.options.trailing.empty()) {
            continue; // libpng treats extra image data as an error of its own
        }
        auto oracle = quendry::test::libpng_decode(file);
        ASSERT_TRUE(oracle) << v.label;
        EXPECT_EQ(ours->pixels, oracle->pixels) << v.label;
    }
}

TEST(Png, SmallImages)
{
    const uint8_t rgb[] = {10, 20, 30};
    PngOptions options;
    options.channels = 3;
    auto one = decode(encode_png(1, 1, rgb, options));
    ASSERT_TRUE(one);
    EXPECT_EQ(one->pixels, (std::vector<uint8_t> {10, 20, 30, 255}));

    auto pixels = test_pixels(3, 3, 4);
    PngOptions interlaced;
    interlaced.interlaced = true;
    auto plain = decode(encode_png(3, 3, pixels));
    auto adam7 = decode(encode_png(3, 3, pixels, interlaced));
    ASSERT_TRUE(plain);
    ASSERT_TRUE(adam7);
    EXPECT_EQ(plain->pixels, adam7->pixels);
}

TEST(Png, Errors)
{
    // The eight signature bytes a PNG file starts with, used here to build a file one byte short
    // of them.
    const std::vector<uint8_t> signature = {137, 80, 78, 71, 13, 10, 26, 10};
    auto rgba = test_pixels(4, 4, 4);
    auto valid = encode_png(4, 4, rgba);

    // Copies the valid file and applies one edit, so each such case differs from a decodable file
    // in one place.
    auto with = [&](auto change) {
        auto bytes = valid;
        change(bytes);
        return bytes;
    };
    PngOptions no_end;
    no_end.end = false;
    PngOptions bad_filter;
    bad_filter.filter = 5;
    PngOptions worst_filter;
    worst_filter.filter = 255;

    // Image data that inflates to one row fewer than a 4 x 4 RGBA image needs.
    std::vector<uint8_t> short_rows(3 * 17, 0);
    std::vector<uint8_t> truncated_stream = quendry::test::zlib_compress(std::vector<uint8_t>(68, 0));
    // The last bytes of a zlib stream hold its four-byte Adler-32 checksum, so dropping three
    // leaves the stream incomplete.
    truncated_stream.resize(truncated_stream.size() - 3);

    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
        PngError expected;
        bool strict = false;
    };
    // Worked cases: b[8 + 3] is the low byte of the first chunk's length, so 200 claims a chunk
    // longer than the file; the size cut by 12 + 2 is an empty chunk's 12 bytes plus two more;
    // 16-bit greyscale fails on bit depth, so depth is checked before colour type; a 12-byte IHDR
    // is Truncated when lenient but ChunkOrder when strict.
    const Case cases[] = {
        {"empty", {}, failure(PngErrorKind::NotPng)},
        {"seven signature bytes", std::vector<uint8_t>(signature.begin(), signature.end() - 1),
            failure(PngErrorKind::NotPng)},
        {"wrong signature", with([](auto& b) { b[1] = 'p'; }), failure(PngErrorKind::NotPng)},
        {"signature and three bytes", with([](auto& b) { b.resize(11); }), failure(PngErrorKind::Truncated)},
        {"greyscale", file_of({{"IHDR", header(4, 4, 8, 0)}, {"IDAT", {}}, {"IEND", {}}}),
            failure(PngErrorKind::Unsupported, "colour type")},
        {"palette", file_of({{"IHDR", header(4, 4, 8, 3)}, {"IDAT", {}}, {"IEND", {}}}),
            failure(PngErrorKind::Unsupported, "colour type")},
        {"grey with alpha", file_of({{"IHDR", header(4, 4, 8, 4)}, {"IDAT", {}}, {"IEND", {}}}),
            failure(PngErrorKind::Unsupported, "colour type")},
        {"16-bit RGB", file_of({{"IHDR", header(4, 4, 16, 2)}, {"IDAT", {}}, {"IEND", {}}}),
            failure(PngErrorKind::Unsupported, "bit depth")},
        {"16-bit greyscale reports the depth first", file_of({{"IHDR", header(4, 4, 16, 0)}, {"IEND", {}}}),
            failure(PngErrorKind::Unsupported, "bit depth")},
        {"compression method 1", file_of({{"IHDR", header(4, 4, 8, 6, 1)}, {"IEND", {}}}),
            failure(PngErrorKind::Unsupported, "compression or filter method")},
        {"filter method 1", file_of({{"IHDR", header(4, 4, 8, 6, 0, 1)}, {"IEND", {}}}),
            failure(PngErrorKind::Unsupported, "compression or filter method")},
        {"interlace method 2", file_of({{"IHDR", header(4, 4, 8, 6, 0, 0, 2)}, {"IEND", {}}}),
            failure(PngErrorKind::Unsupported, "interlace method")},
        {"zero width", file_of({{"IHDR", header(0, 4)}, {"IEND", {}}}),
            failure(PngErrorKind::Unsupported, "empty image")},
        {"zero height", file_of({{"IHDR", header(4, 0)}, {"IEND", {}}}),
            failure(PngErrorKind::Unsupported, "empty image")},
        {"IHDR of 12 bytes", file_of({{"IHDR", std::vector<uint8_t>(12, 1)}, {"IEND", {}}}),
            failure(PngErrorKind::Truncated)},
        {"IHDR of 12 bytes, strict", file_of({{"IHDR", std::vector<uint8_t>(12, 1)}, {"IEND", {}}}),
            failure(PngErrorKind::ChunkOrder), true},
        {"IEND before IHDR", file_of({{"IEND", {}}, {"IHDR", header(1, 1)}}), failure(PngErrorKind::Truncated)},
        {"no IEND", encode_png(4, 4, rgba, no_end), failure(PngErrorKind::Truncated)},
        {"chunk longer than the file", with([](auto& b) { b[8 + 3] = 200; }), failure(PngErrorKind::Truncated)},
        {"CRC cut short", with([](auto& b) { b.resize(b.size() - 12 - 2); }), failure(PngErrorKind::Truncated)},
        {"text chunk first, strict", file_of({{"tEXt", {'k', 0}}, {"IHDR", header(1, 1)}, {"IDAT", {}}, {"IEND", {}}}),
            failure(PngErrorKind::ChunkOrder), true},
        {"no image data", file_of({{"IHDR", header(1, 1)}, {"IEND", {}}}), failure(PngErrorKind::Inflate)},
        {"image data not zlib", file_of({{"IHDR", header(1, 1)}, {"IDAT", {1, 2, 3, 4}}, {"IEND", {}}}),
            failure(PngErrorKind::Inflate)},
        {"zlib stream cut short", file_of({{"IHDR", header(4, 4)}, {"IDAT", truncated_stream}, {"IEND", {}}}),
            failure(PngErrorKind::Inflate)},
        {"rows missing",
            file_of({{"IHDR", header(4, 4)}, {"IDAT", quendry::test::zlib_compress(short_rows)}, {"IEND", {}}}),
            failure(PngErrorKind::Truncated)},
        {"filter byte 5", encode_png(4, 4, rgba, bad_filter), PngError {PngErrorKind::BadFilter, {}, 5}},
        {"filter byte 255", encode_png(4, 4, rgba, worst_filter), PngError {PngErrorKind::BadFilter, {}, 255}},
    };
    for (const auto& c : cases) {
        // Every case runs with no side limit; only strict mode differs between cases.
        auto result = decode(c.bytes, PNG_NO_LIMIT, c.strict);
        ASSERT_FALSE(result) << c.label;
        EXPECT_EQ(result.error().kind, c.expected.kind) << c.label;
        EXPECT_EQ(result.error().text, c.expected.text) << c.label;
        // The filter field is 0 except for BadFilter, where it is the offending filter byte.
        EXPECT_EQ(result.error().filter, c.expected.filter) << c.label;
    }
}

TEST(Png, ChunkOrderOnlyMattersInStrictMode)
{
    auto pixels = test_pixels(5, 5, 3);
    PngOptions text_first;
    text_first.channels = 3;
    // A text chunk placed before IHDR, which only the strict mode refuses.
    text_first.before_header = {{"tEXt", {'k', 0, 'v'}}};
    auto file = encode_png(5, 5, pixels, text_first);
    EXPECT_TRUE(decode(file));
    auto strict = decode(file, PNG_NO_LIMIT, true);
    ASSERT_FALSE(strict);
    EXPECT_EQ(strict.error().kind, PngErrorKind::ChunkOrder);

    // A header of 14 bytes is read in the lenient mode and refused in the strict one.
    auto long_header = header(1, 1);
    // One padding byte makes the IHDR data 14 bytes instead of 13.
    long_header.push_back(0);
    auto padded = file_of({{"IHDR", long_header}, {"IDAT", {}}, {"IEND", {}}});
    EXPECT_TRUE(decode(padded));
    EXPECT_EQ(decode(padded, PNG_NO_LIMIT, true).error().kind, PngErrorKind::ChunkOrder);

    // Lenient: image data may come before the header, and a later header wins.
    auto late = file_of({{"IDAT", {}}, {"IHDR", header(9, 9, 8, 2)}, {"IHDR", header(1, 1)}, {"IEND", {}}});
    // The 9 x 9 RGB header is replaced by the later 1 x 1 RGBA one, so the IDAT filled by file_of
    // decodes as that single pixel.
    auto image = decode(late);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 1u);
    EXPECT_EQ(image->pixels, (std::vector<uint8_t> {1, 2, 3, 4}));
}

TEST(Png, SideLimit)
{
    // 256 is the largest side the limit of 256 allows, and 257 on either side is refused.
    for (auto [w, h, ok] : {std::tuple {257u, 10u, false}, {10u, 257u, false}, {256u, 256u, true}}) {
        PngOptions fast;
        fast.level = 1;
        auto file = encode_png(w, h, test_pixels(w, h, 4), fast);
        // The limit is tested together with strict mode; without any limit each of these sizes
        // decodes.
        auto result = decode(file, 256, true);
        EXPECT_EQ(bool(result), ok) << w << "x" << h;
        if (!ok) {
            EXPECT_EQ(result.error().kind, PngErrorKind::TooLarge);
        }
        EXPECT_TRUE(decode(file)) << "no limit, " << w << "x" << h;
    }
}

// With a limit, the inflated data may exceed what the rows use by 64 bytes.
TEST(Png, InflatedSizeCapWithLimit)
{
    struct Case {
        const char* label;
        uint32_t w, h;
        int channels;
        bool interlaced;
        size_t trailing;
        bool ok;
    };
    // RGBA rows use the whole cap; RGB rows leave w x h bytes of room.
    const Case cases[] = {
        {"RGBA, 64 extra", 16, 16, 4, false, 64, true},
        {"RGBA, 65 extra", 16, 16, 4, false, 65, false},
        {"RGB, room of the fourth channel", 16, 16, 3, false, 256 + 64, true},
        {"RGB, one past", 16, 16, 3, false, 256 + 65, false},
        {"Adam7 RGBA, 64 extra", 16, 16, 4, true, 64, true},
        {"Adam7 RGBA, 65 extra", 16, 16, 4, true, 65, false},
    };
    for (const auto& c : cases) {
        PngOptions options;
        options.channels = c.channels;
        options.interlaced = c.interlaced;
        // Worked cap: 16 x 16 RGBA inflates to 16 rows of 1 + 64 bytes, 1040, plus 64 of room; RGB
        // rows take 16 x 49 = 784, leaving 256 + 64 bytes of room.
        options.trailing.assign(c.trailing, 0);
        auto file = encode_png(c.w, c.h, test_pixels(c.w, c.h, c.channels), options);
        auto limited = decode(file, 256, true);
        EXPECT_EQ(bool(limited), c.ok) << c.label;
        if (!c.ok) {
            EXPECT_EQ(limited.error().kind, PngErrorKind::TooLarge) << c.label;
        }
        EXPECT_TRUE(decode(file)) << "without a limit, " << c.label;
    }
}

// Adam7 adds a filter byte to every row of every pass; a cap counted as if
// the image were not interlaced refused valid interlaced RGBA images from 73
// rows up (256 x 256 inflates to 262,624 bytes, more than 262,464 + 64).
TEST(Png, InterlacedImagesWithinTheLimitDecode)
{
    // 1 x 256 leaves several Adam7 passes with no columns, and 97 x 200 has sides that are not
    // multiples of 8.
    for (auto [w, h] : {std::pair {256u, 73u}, {256u, 256u}, {1u, 256u}, {97u, 200u}}) {
        PngOptions options;
        options.interlaced = true;
        options.level = 1;
        auto pixels = test_pixels(w, h, 4);
        auto file = encode_png(w, h, pixels, options);
        auto image = decode(file, 256, true);
        ASSERT_TRUE(image) << w << "x" << h;
        EXPECT_EQ(image->pixels, pixels) << w << "x" << h;
    }
}

TEST(Png, SizesThatCannotBeHeld)
{
    // The same valid one-row stream that file_of builds, used under headers far larger than it.
    const uint8_t row[] = {0, 1, 2, 3, 4};
    auto tiny_stream = quendry::test::zlib_compress(row);

    // The cap itself overflows.
    auto enormous = file_of({{"IHDR", header(0xFFFFFFFE, 0xFFFFFFFE)}, {"IDAT", tiny_stream}, {"IEND", {}}});
    // The limit equals the sides, so the sides alone do not exceed it.
    auto capped = decode(enormous, 0xFFFFFFFE, false);
    ASSERT_FALSE(capped);
    EXPECT_EQ(capped.error().kind, PngErrorKind::TooLarge);

    // width x height of 2^62 pixels cannot be addressed.
    auto huge = file_of({{"IHDR", header(0x80000000, 0x80000000)}, {"IDAT", tiny_stream}, {"IEND", {}}});
    // No limit is given here, so the refusal comes from the pixel count alone.
    EXPECT_EQ(decode(huge).error().kind, PngErrorKind::TooLarge);

    // A header that claims a 40 GB image over five bytes of data fails as
    // truncated, without first reserving the output.
    auto claims = file_of({{"IHDR", header(100000, 100000)}, {"IDAT", tiny_stream}, {"IEND", {}}});
    // No limit is given, so the size passes on its own and only the shortage of data stops the
    // decode.
    EXPECT_EQ(decode(claims).error().kind, PngErrorKind::Truncated);
}
