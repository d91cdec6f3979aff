#include "graphics/charts/points.hpp"
#include "graphics/charts/scale.hpp"
#include "graphics/charts/ticks.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace quendry::graphics::charts;
using PointRun = quendry::graphics::charts::Run;

namespace {

constexpr auto NONE = std::nullopt;

} // namespace

TEST(ChartScale, MapsLinearlyAndDegenerateDomainsToTheMiddle)
{
    struct Case {
        const char* label;
        LinearScale scale;
        double input;
        double expected;
    } cases[] = {
        {"start", {0, 10, 6, 106}, 0, 6},
        {"end", {0, 10, 6, 106}, 10, 106},
        {"inside", {0, 10, 6, 106}, 2.5, 31},
        {"outside extrapolates", {0, 10, 0, 100}, 20, 200},
        {"flipped range puts larger values higher", {1, 4, 114, 6}, 4, 6},
        {"flipped range, lowest value at the bottom", {1, 4, 114, 6}, 1, 114},
        {"single index", {0, 0, 6, 274}, 0, 140},
        {"single index ignores the input", {0, 0, 6, 274}, 7, 140},
        {"flat series", {5, 5, 114, 6}, 5, 60},
        {"span below machine epsilon", {1, 1 + 1e-17, 0, 10}, 1, 5},
        {"reversed degenerate span", {3, 3 - 1e-17, 0, 10}, 99, 5},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(c.scale.map(c.input), c.expected) << c.label;

    // A span of exactly epsilon is still a real domain.
    LinearScale tiny {0, DEGENERATE_SPAN, 0, 10};
    EXPECT_DOUBLE_EQ(tiny.map(DEGENERATE_SPAN), 10);
}

TEST(ChartPoints, SegmentsRunsAroundGaps)
{
    const LinearScale x {0, 3, 0, 30}; // index i -> 10 i
    const LinearScale y {0, 10, 100, 0}; // value v -> 100 - 10 v
    struct Case {
        const char* label;
        Series values;
        std::vector<PointRun> expected;
    } cases[] = {
        {"empty series", {}, {}},
        {"only gaps", {NONE, NONE, NONE}, {}},
        {"gap after the first", {1, NONE, 3, 4}, {{{0, 90}}, {{20, 70}, {30, 60}}}},
        {"leading and trailing gaps", {NONE, 2, 3, NONE}, {{{10, 80}, {20, 70}}}},
        {"no gap", {1, 2, 3, 4}, {{{0, 90}, {10, 80}, {20, 70}, {30, 60}}}},
        {"isolated values", {1, NONE, NONE, 4}, {{{0, 90}}, {{30, 60}}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(segment_points(c.values, x, y), c.expected) << c.label;
}

TEST(ChartPoints, DegenerateScalesPutPointsInTheMiddle)
{
    // One value: the index domain is (0, 0).
    auto single = segment_points({7.0}, LinearScale {0, 0, 6, 274}, LinearScale {7, 7, 114, 6});
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0], (PointRun {{140, 60}}));

    // A flat series runs along half the height.
    auto flat = segment_points({3.0, 3.0, 3.0}, LinearScale {0, 2, 6, 274}, LinearScale {3, 3, 114, 6});
    ASSERT_EQ(flat.size(), 1u);
    for (const auto& p : flat[0])
        EXPECT_DOUBLE_EQ(p.y, 60);
}

TEST(ChartPoints, AreaPolygonClosesDownToTheBaseline)
{
    EXPECT_EQ(area_polygon({{0, 5}, {10, 7}}, 20), (std::vector<Point> {{0, 5}, {10, 7}, {10, 20}, {0, 20}}));
    EXPECT_EQ(area_polygon({{140, 60}}, 114), (std::vector<Point> {{140, 60}, {140, 114}}));
    EXPECT_TRUE(area_polygon({}, 20).empty());
}

TEST(ChartTicks, SpreadsUpToKMarksFirstAndLastIncluded)
{
    struct Case {
        std::size_t n, k;
        std::vector<std::size_t> expected;
    } cases[] = {
        {0, 4, {}},
        {5, 0, {}},
        {1, 4, {0}},
        {7, 1, {0}},
        {2, 4, {0, 1}},
        {3, 4, {0, 1, 2}},
        {4, 4, {0, 1, 2, 3}},
        {5, 4, {0, 1, 2, 4}},
        {10, 4, {0, 3, 6, 9}},
        {30, 4, {0, 9, 19, 29}},
        {10, 2, {0, 9}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tick_indices(c.n, c.k), c.expected) << c.n << " items, " << c.k << " marks";
}
