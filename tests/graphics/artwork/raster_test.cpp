// The rasteriser against hand-placed triangles. With the identity view the
// camera sits at the origin looking down -z; at z = -2.9 a scene point
// (x, -y) lands on projected (x, y), and with a 10 x 10 framebuffer over the
// window (0, 0, 10, 10) projected units are pixels.
#include "graphics/artwork/raster.hpp"

#include "reference_raster.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

using namespace quendry::graphics::artwork;

namespace {

constexpr FrameRect PIXELS = {0.0f, 0.0f, 10.0f, 10.0f};

Vec3 at(float px, float py, float z = -2.9f)
{
    // Projected x = x / -z x 2.9, projected y = y / z x 2.9.
    return {px * -z / 2.9f, py * z / 2.9f, z};
}

// A texture of one row: each texel one flat colour.
RgbaImage row_texture(std::initializer_list<std::array<uint8_t, 4>> texels)
{
    RgbaImage image;
    image.width = uint32_t(texels.size());
    image.height = 1;
    for (const auto& t : texels)
        image.pixels.insert(image.pixels.end(), t.begin(), t.end());
    return image;
}

const RgbaImage GREY = row_texture({{200, 200, 200, 255}});
const std::vector<std::array<float, 2>> NO_UV = {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}};

Framebuffer draw(const std::vector<Vec3>& positions, const std::vector<uint32_t>& indices,
    const RgbaImage& texture = GREY, const std::vector<std::array<float, 2>>& uvs = NO_UV)
{
    Framebuffer fb = framebuffer_new(10, 10);
    rasterize_triangles(fb, positions, uvs, indices, texture, MAT4_IDENTITY, PIXELS);
    return fb;
}

std::vector<bool> coverage(const Framebuffer& fb)
{
    std::vector<bool> covered;
    for (size_t i = 0; i < fb.width * fb.height; ++i)
        covered.push_back(fb.color[i * 4 + 3] != 0);
    return covered;
}

size_t covered_count(const Framebuffer& fb)
{
    size_t n = 0;
    for (bool c : coverage(fb))
        n += c;
    return n;
}

const uint8_t* pixel(const Framebuffer& fb, size_t x, size_t y)
{
    return fb.color.data() + (y * fb.width + x) * 4;
}

} // namespace

TEST(Raster, NewAndClearedFramebufferIsTransparentAndFar)
{
    Framebuffer fb = framebuffer_new(3, 2);
    ASSERT_EQ(fb.color.size(), 24u);
    ASSERT_EQ(fb.depth.size(), 6u);
    fb.color[5] = 9;
    fb.depth[1] = 1.0f;
    framebuffer_clear(fb);
    for (uint8_t c : fb.color)
        EXPECT_EQ(c, 0);
    for (float d : fb.depth)
        EXPECT_EQ(d, std::numeric_limits<float>::infinity());
}

TEST(Raster, NearLimitDecidesVisibility)
{
    EXPECT_FALSE(project_point(MAT4_IDENTITY, {0.0f, 0.0f, -0.05f}).visible);
    EXPECT_FALSE(project_point(MAT4_IDENTITY, {0.0f, 0.0f, 1.0f}).visible);
    const ProjectedVertex v = project_point(MAT4_IDENTITY, {0.1f, 0.2f, -0.0501f});
    ASSERT_TRUE(v.visible);
    EXPECT_FLOAT_EQ(v.depth, 0.0501f);
    EXPECT_FLOAT_EQ(v.sx, 0.1f / 0.0501f * 2.9f);
    // Screen y grows downwards.
    EXPECT_FLOAT_EQ(v.sy, -0.2f / 0.0501f * 2.9f);
}

TEST(Raster, FaceLightFollowsTheFourTerms)
{
    EXPECT_NEAR(shade_face({0.4922138f, 0.5976882f, 0.6328463f}), 1.0037918f, 1e-6f);
    EXPECT_EQ(shade_face({0.0f, -1.0f, 0.0f}), 0.46f);
    // Rim light from upper left behind.
    const float r = 0.57735026f;
    EXPECT_NEAR(shade_face({-r, r, -r}), 0.46f + 0.18f * (0.5f * r + 0.5f) + 0.12f, 1e-6f);
    float lowest = 10.0f, highest = -10.0f;
    for (int i = 0; i <= 40; ++i) {
        for (int j = 0; j < 80; ++j) {
            const float phi = std::numbers::pi_v<float> * float(i) / 40.0f;
            const float theta = std::numbers::pi_v<float> * float(j) / 40.0f;
            const float light
                = shade_face({std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)});
            lowest = std::min(lowest, light);
            highest = std::max(highest, light);
        }
    }
    EXPECT_GE(lowest, 0.3f);
    EXPECT_LE(highest, 1.1f);
}

TEST(Raster, TextureCoordinatesRepeat)
{
    const RgbaImage across = row_texture({{10, 0, 0, 255}, {20, 0, 0, 255}, {30, 0, 0, 255}, {40, 0, 0, 255}});
    EXPECT_EQ(sample_texture(across, 1.25f, 0.0f), sample_texture(across, 0.25f, 0.0f));
    EXPECT_EQ(sample_texture(across, -0.25f, 0.0f), sample_texture(across, 0.75f, 0.0f));
    EXPECT_EQ(sample_texture(across, 0.25f, 0.0f)[0], 20);
    EXPECT_EQ(sample_texture(across, 0.999f, 0.0f)[0], 40);
    EXPECT_EQ(sample_texture(across, 1.0f, 0.0f)[0], 10);
    EXPECT_EQ(sample_texture(across, -1.0f, 0.0f)[0], 10);
    // Rows repeat the same way; row 0 is v = 0.
    RgbaImage down = across;
    down.width = 1;
    down.height = 4;
    EXPECT_EQ(sample_texture(down, 0.0f, 1.25f)[0], 20);
    EXPECT_EQ(sample_texture(down, 0.0f, -0.25f)[0], 40);
    // Not a number lands on the first texel instead of outside the image.
    EXPECT_EQ(sample_texture(across, std::numeric_limits<float>::quiet_NaN(), 0.0f)[0], 10);
    EXPECT_EQ(sample_texture(across, std::numeric_limits<float>::infinity(), 0.0f)[0], 10);
}

TEST(Raster, UncoveredPixelsStayTransparent)
{
    const Framebuffer fb = draw({at(1, 1), at(6, 1), at(1, 6)}, {0, 1, 2});
    EXPECT_EQ(pixel(fb, 2, 2)[3], 255);
    EXPECT_EQ(pixel(fb, 8, 8)[3], 0);
    EXPECT_EQ(pixel(fb, 8, 8)[0], 0);
    EXPECT_EQ(fb.depth[8 * 10 + 8], std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ(fb.depth[2 * 10 + 2], 2.9f);
    // A flat face turned to the camera: the texel times its light.
    const uint8_t expected = uint8_t(std::round(200.0f * shade_face({0.0f, 0.0f, 1.0f})));
    EXPECT_EQ(pixel(fb, 2, 2)[0], expected);
    EXPECT_EQ(pixel(fb, 2, 2)[1], expected);
}

TEST(Raster, BothWindingsCoverTheSamePixels)
{
    const std::vector<Vec3> positions = {at(0.5f, 0.5f), at(8.2f, 2.0f), at(3.0f, 9.1f)};
    const Framebuffer one = draw(positions, {0, 1, 2});
    const Framebuffer other = draw(positions, {0, 2, 1});
    EXPECT_GT(covered_count(one), 20u);
    EXPECT_EQ(coverage(one), coverage(other));
    EXPECT_EQ(one.color, other.color);
}

TEST(Raster, NeighboursSharingAnEdgeLeaveNoGap)
{
    // Two halves of the square 0..10: every pixel centre is covered.
    const Framebuffer fb = draw({at(0, 0), at(10, 0), at(10, 10), at(0, 10)}, {0, 1, 2, 0, 2, 3});
    EXPECT_EQ(covered_count(fb), 100u);
}

TEST(Raster, OnEqualDepthTheFirstTriangleKeepsThePixel)
{
    const RgbaImage red_blue = row_texture({{250, 0, 0, 255}, {0, 0, 250, 255}});
    const std::vector<Vec3> positions = {at(0, 0), at(10, 0), at(0, 10), at(0, 0), at(10, 0), at(0, 10)};
    const std::vector<std::array<float, 2>> uvs
        = {{0.25f, 0}, {0.25f, 0}, {0.25f, 0}, {0.75f, 0}, {0.75f, 0}, {0.75f, 0}};
    const Framebuffer red_first = draw(positions, {0, 1, 2, 3, 4, 5}, red_blue, uvs);
    EXPECT_GT(pixel(red_first, 2, 2)[0], 0);
    EXPECT_EQ(pixel(red_first, 2, 2)[2], 0);
    const Framebuffer blue_first = draw(positions, {3, 4, 5, 0, 1, 2}, red_blue, uvs);
    EXPECT_EQ(pixel(blue_first, 2, 2)[0], 0);
    EXPECT_GT(pixel(blue_first, 2, 2)[2], 0);
}

// Faces turned to the camera may be filled before those turned away, so a
// tie must still go to the triangle first in the list whichever way each of
// the two is wound.
TEST(Raster, OnEqualDepthTheFirstInTheListKeepsThePixelWhicheverWayItFaces)
{
    const RgbaImage red_blue = row_texture({{250, 0, 0, 255}, {0, 0, 250, 255}});
    const std::vector<Vec3> positions = {at(0, 0), at(10, 0), at(0, 10), at(0, 0), at(10, 0), at(0, 10)};
    const std::vector<std::array<float, 2>> uvs
        = {{0.25f, 0}, {0.25f, 0}, {0.25f, 0}, {0.75f, 0}, {0.75f, 0}, {0.75f, 0}};
    struct Case {
        std::vector<uint32_t> indices;
        bool red_wins;
    };
    const Case cases[] = {
        {{0, 1, 2, 3, 5, 4}, true},
        {{0, 2, 1, 3, 4, 5}, true},
        {{3, 5, 4, 0, 1, 2}, false},
        {{3, 4, 5, 0, 2, 1}, false},
    };
    for (const Case& c : cases) {
        const Framebuffer fb = draw(positions, c.indices, red_blue, uvs);
        quendry::test::ReferenceImage plain = quendry::test::reference_image(10, 10);
        quendry::test::reference_rasterize(plain, positions, uvs, c.indices, red_blue, MAT4_IDENTITY, PIXELS);
        EXPECT_EQ(fb.color, plain.color) << c.indices[1];
        EXPECT_EQ(pixel(fb, 2, 2)[0] > 0, c.red_wins) << c.indices[1];
        EXPECT_EQ(pixel(fb, 2, 2)[2] > 0, !c.red_wins) << c.indices[1];
    }
}

// Drawing twice into one framebuffer: what the first call drew came first,
// so it keeps every pixel the second call only ties, also when the second
// call runs out of fresh triangle stamps and starts them over.
TEST(Raster, AnEarlierCallKeepsThePixelsALaterOneTies)
{
    const RgbaImage red_blue = row_texture({{250, 0, 0, 255}, {0, 0, 250, 255}});
    const std::vector<Vec3> positions = {at(0, 0), at(10, 0), at(0, 10), at(10, 10)};
    const std::vector<std::array<float, 2>> red = {{0.25f, 0}, {0.25f, 0}, {0.25f, 0}, {0.25f, 0}};
    const std::vector<std::array<float, 2>> blue = {{0.75f, 0}, {0.75f, 0}, {0.75f, 0}, {0.75f, 0}};
    // The second half drawn first, so that the later call's first triangle
    // would come before the pixels' owners if stamps restarted per call.
    const std::vector<uint32_t> first = {1, 3, 2, 0, 1, 2};
    const std::vector<uint32_t> second = {0, 1, 2, 1, 3, 2};
    for (const int32_t first_stamp : {1, std::numeric_limits<int32_t>::max() - 3}) {
        Framebuffer fb = framebuffer_new(10, 10);
        RasterScratch scratch;
        scratch.next_stamp = first_stamp;
        rasterize_triangles(fb, positions, red, first, red_blue, MAT4_IDENTITY, PIXELS, scratch);
        rasterize_triangles(fb, positions, blue, second, red_blue, MAT4_IDENTITY, PIXELS, scratch);
        EXPECT_EQ(covered_count(fb), 100u) << first_stamp;
        for (size_t i = 0; i < 100; ++i) {
            EXPECT_GT(fb.color[i * 4], 0) << first_stamp << " at " << i;
            EXPECT_EQ(fb.color[i * 4 + 2], 0) << first_stamp << " at " << i;
        }
    }
}

TEST(Raster, TheNearerSurfaceWinsWhateverTheOrder)
{
    const RgbaImage red_blue = row_texture({{250, 0, 0, 255}, {0, 0, 250, 255}});
    // The red triangle lies behind the blue one.
    const std::vector<Vec3> positions
        = {at(0, 0, -5.0f), at(10, 0, -5.0f), at(0, 10, -5.0f), at(0, 0), at(10, 0), at(0, 10)};
    const std::vector<std::array<float, 2>> uvs
        = {{0.25f, 0}, {0.25f, 0}, {0.25f, 0}, {0.75f, 0}, {0.75f, 0}, {0.75f, 0}};
    for (const std::vector<uint32_t>& order : {std::vector<uint32_t> {0, 1, 2, 3, 4, 5}, {3, 4, 5, 0, 1, 2}}) {
        const Framebuffer fb = draw(positions, order, red_blue, uvs);
        EXPECT_EQ(pixel(fb, 2, 2)[0], 0);
        EXPECT_GT(pixel(fb, 2, 2)[2], 0);
        EXPECT_FLOAT_EQ(fb.depth[2 * 10 + 2], 2.9f);
    }
}

TEST(Raster, ATriangleReachingBehindTheCameraIsLeftOutWhole)
{
    const Framebuffer fb = draw({at(0, 0), at(10, 0), {0.0f, 0.0f, 1.0f}}, {0, 1, 2});
    EXPECT_EQ(covered_count(fb), 0u);
    // The same triangle with the third vertex just in front is drawn.
    EXPECT_GT(covered_count(draw({at(0, 0), at(10, 0), at(0, 10, -0.0501f)}, {0, 1, 2})), 0u);
}

TEST(Raster, TextureCoordinatesArePerspectiveCorrect)
{
    // A floor-like quad receding from the camera, textured in two halves
    // along v.
    RgbaImage halves;
    halves.width = 1;
    halves.height = 2;
    halves.pixels = {250, 0, 0, 255, 0, 0, 250, 255};
    const std::vector<Vec3> positions
        = {{-10.0f, -1.0f, -1.0f}, {10.0f, -1.0f, -1.0f}, {10.0f, -1.0f, -9.0f}, {-10.0f, -1.0f, -9.0f}};
    const std::vector<std::array<float, 2>> uvs = {{0, 0.01f}, {0, 0.01f}, {0, 0.99f}, {0, 0.99f}};
    Framebuffer fb = framebuffer_new(1, 100);
    // Projected y of z = -1 is 2.9, of z = -9 about 0.32.
    rasterize_triangles(fb, positions, uvs, std::vector<uint32_t> {0, 1, 2, 0, 2, 3}, halves, MAT4_IDENTITY,
        {-0.01f, 0.0f, 0.02f, 3.0f});
    // v = 0.5 lies halfway in the scene, at z = -5, projected 0.58 (row 19);
    // interpolating on the screen instead would put it at row 53.
    EXPECT_GT(fb.color[size_t(30) * 4], 0); // red: the near half
    EXPECT_EQ(fb.color[size_t(30) * 4 + 2], 0);
    EXPECT_GT(fb.color[size_t(15) * 4 + 2], 0); // blue: the far half
    EXPECT_EQ(fb.color[size_t(15) * 4], 0);
}

TEST(Raster, MatchesThePlainPixelByPixelRules)
{
    // A fixed soup of triangles of every size, some reaching out of the
    // picture, with a texture of varied texels.
    RgbaImage texture;
    texture.width = 7;
    texture.height = 5;
    for (uint32_t i = 0; i < 35; ++i) {
        texture.pixels.insert(texture.pixels.end(), {uint8_t(i * 37), uint8_t(255 - i * 5), uint8_t(i * 91), 255});
    }
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);
    };
    std::vector<Vec3> positions;
    std::vector<std::array<float, 2>> uvs;
    std::vector<uint32_t> indices;
    for (int t = 0; t < 600; ++t) {
        const float size = t % 3 == 0 ? 40.0f : t % 3 == 1 ? 8.0f : 1.5f;
        const float cx = next() * 70.0f - 5.0f, cy = next() * 50.0f - 5.0f, z = -2.0f - next() * 6.0f;
        // Every fourth one a long sliver.
        const float squash = t % 4 == 3 ? 0.02f : 1.0f;
        for (int k = 0; k < 3; ++k) {
            positions.push_back(at(cx + (next() - 0.5f) * size, cy + (next() - 0.5f) * size * squash, z + next()));
            uvs.push_back({next() * 3.0f - 1.0f, next() * 3.0f - 1.0f});
            indices.push_back(uint32_t(indices.size()));
        }
    }
    const FrameRect rect = {0.0f, 0.0f, 64.0f, 48.0f};
    Framebuffer fast = framebuffer_new(64, 48);
    quendry::test::ReferenceImage plain = quendry::test::reference_image(64, 48);
    rasterize_triangles(fast, positions, uvs, indices, texture, MAT4_IDENTITY, rect);
    quendry::test::reference_rasterize(plain, positions, uvs, indices, texture, MAT4_IDENTITY, rect);
    EXPECT_EQ(fast.color, plain.color);
    EXPECT_EQ(fast.depth, plain.depth);
    EXPECT_GT(covered_count(fast), 1500u);
}

// Surfaces drawn from the back to the front, each a hair nearer than the
// last, some tilted: every nearer one must still win its pixels, however
// small the step, and the result must equal the plain rules. A shortcut that
// skipped pixels by the stored depth with too loose a margin would leave the
// farther surface showing.
TEST(Raster, ASlightlyNearerSurfaceDrawnLaterStillWins)
{
    const RgbaImage red_blue = row_texture({{250, 0, 0, 255}, {0, 0, 250, 255}});
    struct Case {
        float step;
        float tilt;
    };
    const Case cases[] = {{1e-2f, 0.0f}, {1e-3f, 0.0f}, {1e-4f, 0.0f}, {1e-5f, 0.0f}, {1e-3f, 0.3f}, {1e-5f, 0.3f}};
    for (const Case& c : cases) {
        std::vector<Vec3> positions;
        std::vector<std::array<float, 2>> uvs;
        std::vector<uint32_t> indices;
        for (int layer = 0; layer < 6; ++layer) {
            const float z = -3.0f * (1.0f - c.step * float(layer));
            const float u = layer % 2 == 0 ? 0.25f : 0.75f;
            for (const Vec3& p : {at(0, 0, z), at(10, 0, z - c.tilt), at(0, 10, z), at(10, 10, z - c.tilt)}) {
                positions.push_back(p);
                uvs.push_back({u, 0.0f});
            }
            const uint32_t base = uint32_t(layer * 4);
            indices.insert(indices.end(), {base, base + 1, base + 2, base + 1, base + 3, base + 2});
        }
        const Framebuffer fb = draw(positions, indices, red_blue, uvs);
        quendry::test::ReferenceImage plain = quendry::test::reference_image(10, 10);
        quendry::test::reference_rasterize(plain, positions, uvs, indices, red_blue, MAT4_IDENTITY, PIXELS);
        EXPECT_EQ(fb.color, plain.color) << "step " << c.step << ", tilt " << c.tilt;
        EXPECT_EQ(fb.depth, plain.depth) << "step " << c.step << ", tilt " << c.tilt;
        // The last layer drawn is the nearest, and blue.
        EXPECT_EQ(pixel(fb, 5, 5)[0], 0) << "step " << c.step << ", tilt " << c.tilt;
        EXPECT_GT(pixel(fb, 5, 5)[2], 0) << "step " << c.step << ", tilt " << c.tilt;
    }
}

// Long triangles reaching far outside the picture, each with an edge that
// runs along a row, a column or a diagonal of pixel centres on the corners of
// eight-pixel blocks, where the edge values are near zero and their rounding
// is largest: however the edge values are taken apart and put together, each
// pixel must be covered exactly when the plain rules cover it.
TEST(Raster, EdgesGrazingPixelCentresFarFromTheirCornersMatchThePlainRules)
{
    struct Case {
        std::array<float, 2> through;
        std::array<float, 2> direction;
    };
    const Case cases[] = {
        {{8.5f, 16.5f}, {1.0f, 0.0f}},
        {{15.5f, 23.5f}, {1.0f, 0.0f}},
        {{23.5f, 8.5f}, {0.0f, 1.0f}},
        {{32.5f, 8.5f}, {0.0f, 1.0f}},
        {{8.5f, 8.5f}, {1.0f, 1.0f}},
        {{15.5f, 16.5f}, {1.0f, -1.0f}},
        {{40.5f, 24.5f}, {2.0f, 1.0f}},
        {{39.5f, 31.5f}, {1.0f, 8.0f}},
    };
    const FrameRect rect = {0.0f, 0.0f, 64.0f, 48.0f};
    for (const Case& c : cases) {
        const float reach = 3000.0f;
        const auto [tx, ty] = c.through;
        const auto [dx, dy] = c.direction;
        // Both sides of the edge, each wound both ways.
        std::vector<Vec3> positions;
        for (const float side : {1.0f, -1.0f}) {
            positions.push_back(at(tx - dx * reach, ty - dy * reach));
            positions.push_back(at(tx + dx * reach, ty + dy * reach));
            positions.push_back(at(tx - dy * side * reach, ty + dx * side * reach, -2.9f - side * 0.5f));
        }
        const std::vector<std::array<float, 2>> uvs
            = {{0.1f, 0.0f}, {0.9f, 0.0f}, {0.5f, 0.0f}, {0.1f, 0.0f}, {0.9f, 0.0f}, {0.5f, 0.0f}};
        const RgbaImage red_blue = row_texture({{250, 0, 0, 255}, {0, 0, 250, 255}});
        for (const std::vector<uint32_t>& indices :
            {std::vector<uint32_t> {0, 1, 2, 3, 4, 5}, {1, 0, 2, 4, 3, 5}, {3, 4, 5}, {1, 0, 2}}) {
            Framebuffer fast = framebuffer_new(64, 48);
            quendry::test::ReferenceImage plain = quendry::test::reference_image(64, 48);
            rasterize_triangles(fast, positions, uvs, indices, red_blue, MAT4_IDENTITY, rect);
            quendry::test::reference_rasterize(plain, positions, uvs, indices, red_blue, MAT4_IDENTITY, rect);
            EXPECT_EQ(fast.color, plain.color) << tx << ", " << ty << " along " << dx << ", " << dy;
            EXPECT_EQ(fast.depth, plain.depth) << tx << ", " << ty << " along " << dx << ", " << dy;
        }
    }
}

// A caller that keeps its lists between frames clears the framebuffer in
// between: a surface far behind where the last frame drew must still be
// drawn in full.
TEST(Raster, KeptListsForgetWhatTheLastFrameDrew)
{
    const FrameRect rect = {0.0f, 0.0f, 40.0f, 40.0f};
    const std::vector<uint32_t> square = {0, 1, 2, 1, 3, 2};
    const std::vector<std::array<float, 2>> uvs = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
    const std::vector<Vec3> near = {at(0, 0, -2.0f), at(40, 0, -2.0f), at(0, 40, -2.0f), at(40, 40, -2.0f)};
    const std::vector<Vec3> far = {at(0, 0, -9.0f), at(40, 0, -9.0f), at(0, 40, -9.0f), at(40, 40, -9.0f)};
    RasterScratch scratch;
    Framebuffer fb = framebuffer_new(40, 40);
    rasterize_triangles(fb, near, uvs, square, GREY, MAT4_IDENTITY, rect, scratch);
    framebuffer_clear(fb);
    rasterize_triangles(fb, far, uvs, square, GREY, MAT4_IDENTITY, rect, scratch);
    EXPECT_EQ(covered_count(fb), 1600u);
    EXPECT_GT(*std::ranges::min_element(fb.depth), 8.9f);
}
