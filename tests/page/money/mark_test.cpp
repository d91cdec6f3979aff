/*
 * Tests the money page's base64 decoder and its logo ("mark") helpers. A table of base64 strings
 * checks that decode_base64 accepts only canonical padded text. PNGs are built in memory,
 * base64-encoded with GLib and fed to decode_mark to check its size and length limits. The last
 * tests cover the institution_marks map, which keeps the first mark of each key, the logo_for and
 * mark_name lookups, and the order mark_text falls back through.
 */
#include "page/money/base64.hpp"
#include "page/money/mark.hpp"
#include "support/png_writer.hpp"

#include <gtest/gtest.h>

#include <glib.h>

namespace quendry::page::money {
namespace {

// Uses GLib's standard padded alphabet, so the text is in the canonical form decode_base64
// accepts. g_base64_encode returns a newly allocated string, so it is copied into out before
// g_free releases it.
std::string base64_of(const std::vector<std::uint8_t>& bytes)
{
    gchar* text = g_base64_encode(bytes.data(), bytes.size());
    std::string out(text);
    g_free(text);
    return out;
}

// Every RGBA pixel is 0x80, four bytes per pixel. The size_t cast keeps width*height*4 out of
// 32-bit arithmetic. interlaced asks the encoder for an interlaced image so decode_mark is also
// given one of those.
std::vector<std::uint8_t> png_of(std::uint32_t width, std::uint32_t height, bool interlaced = false)
{
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4, 0x80);
    return test::encode_png(width, height, pixels, {.interlaced = interlaced});
}

// One decoding case: bytes holds the expected decoded bytes, or nullopt when decode_base64 must
// refuse the text.
struct Base64Case {
    const char* name;
    const char* text;
    std::optional<std::string> bytes;
};

class Base64 : public ::testing::TestWithParam<Base64Case> { };

TEST_P(Base64, DecodesOnlyTheCanonicalForm)
{
    auto decoded = decode_base64(GetParam().text);
    if (!GetParam().bytes) {
        EXPECT_FALSE(decoded);
        return;
    }
    ASSERT_TRUE(decoded);
    // The bytes are compared as a std::string so that high bytes such as 0xfb in the plus_slash
    // case compare exactly.
    EXPECT_EQ(std::string(decoded->begin(), decoded->end()), *GetParam().bytes);
}

// Accepted texts are whole four-character groups with at most two trailing '=' pads. Refused texts
// cover empty text, a length that is not a multiple of four, a line break or space, the URL-safe
// '-' and '_', a pad before the end, three or four pads and a letter after a pad. They also cover
// a last letter whose unused bits are not zero: Zm9= against Zm8=, and Zh== against Zg==.
INSTANTIATE_TEST_SUITE_P(Cases, Base64,
    ::testing::Values(Base64Case {"three_bytes", "Zm9v", "foo"}, Base64Case {"one_pad", "Zm8=", "fo"},
        Base64Case {"two_pads", "Zg==", "f"}, Base64Case {"two_groups", "Zm9vYmFy", "foobar"},
        Base64Case {"plus_slash", "+/+/", std::string("\xfb\xff\xbf", 3)}, Base64Case {"empty", "", std::nullopt},
        Base64Case {"short", "Zm9", std::nullopt}, Base64Case {"line_break", "Zm9v\nYmFy", std::nullopt},
        Base64Case {"space", "Zm9 ", std::nullopt}, Base64Case {"url_alphabet", "-_-_", std::nullopt},
        Base64Case {"padding_early", "Zg==Zm9v", std::nullopt}, Base64Case {"three_pads", "Z===", std::nullopt},
        Base64Case {"four_pads", "====", std::nullopt}, Base64Case {"pad_then_letter", "Zm=v", std::nullopt},
        Base64Case {"one_pad_loose_bits", "Zm9=", std::nullopt},
        Base64Case {"two_pads_loose_bits", "Zh==", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// A 32×16 image must give a pixel buffer of 32*16*4 = 2048 bytes. The 256×3 interlaced image shows
// that a side of 256 is still accepted.
TEST(MoneyMark, DecodesPlainAndInterlacedLogos)
{
    auto plain = decode_mark(base64_of(png_of(32, 16)));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->width, 32u);
    EXPECT_EQ(plain->height, 16u);
    EXPECT_EQ(plain->pixels.size(), 32u * 16 * 4);
    auto interlaced = decode_mark(base64_of(png_of(256, 3, true)));
    ASSERT_TRUE(interlaced);
    EXPECT_EQ(interlaced->width, 256u);
}

TEST(MoneyMark, RefusesWhatBreaksALimit)
{
    EXPECT_FALSE(decode_mark(""));
    // 257 in either dimension is refused, while 256 passes above, so the test fixes the largest
    // accepted side at 256.
    EXPECT_FALSE(decode_mark(base64_of(png_of(257, 2))));
    EXPECT_FALSE(decode_mark(base64_of(png_of(2, 257))));
    EXPECT_FALSE(decode_mark(base64_of({'n', 'o', 't', ' ', 'p', 'n', 'g'})));
    // A good PNG with trailing bytes that take its text past 256,000
    // characters (and its bytes past 192,000).
    std::vector<std::uint8_t> big = png_of(4, 4);
    // Padding the 4×4 PNG out to 192,003 bytes gives ceil(192003/3)*4 = 64,001*4 = 256,004
    // characters of base64.
    big.resize(192'003, 0);
    auto too_long = base64_of(big);
    EXPECT_EQ(too_long.size(), 256'004u);
    EXPECT_FALSE(decode_mark(too_long));
}

// Two entries share the key "bank". The first one, holding the 8×8 logo, is the one kept. "broken"
// still counts toward the map's two keys, but its text contains a line break and does not decode,
// so logo_for returns null for it, just as it does for a key that is absent.
TEST(MoneyMark, TheFirstMarkOfAKeyWins)
{
    std::vector<InstitutionMark> marks {
        {"bank", "Bank", base64_of(png_of(8, 8))},
        {"bank", "Bank again", base64_of(png_of(16, 16))},
        {"broken", "Broken", "Zm9v\n"},
    };
    auto map = institution_marks(marks);
    ASSERT_EQ(map.size(), 2u);
    ASSERT_NE(logo_for(map, "bank"), nullptr);
    EXPECT_EQ(logo_for(map, "bank")->width, 8u);
    EXPECT_EQ(logo_for(map, "broken"), nullptr);
    EXPECT_EQ(logo_for(map, "absent"), nullptr);
    EXPECT_EQ(mark_name(marks, "bank"), "Bank");
    EXPECT_EQ(mark_name(marks, "absent"), "");
}

TEST(MoneyMark, AvatarTextFallsBackInOrder)
{
    // The preference runs first argument, then second, then third. A middle dot stands in when all
    // three are empty.
    EXPECT_EQ(mark_text("North Bank", "NB", "Checking"), "North Bank");
    EXPECT_EQ(mark_text("", "NB", "Checking"), "NB");
    EXPECT_EQ(mark_text("", "", "Checking"), "Checking");
    EXPECT_EQ(mark_text("", "", ""), "·");
}

} // namespace
} // namespace quendry::page::money
