// The export row's progress label and bar.
#include "page/settings/export_progress.hpp"

#include <gtest/gtest.h>

using namespace quendry::page::settings;

TEST(ExportProgress, LabelByShareOrByBytes)
{
    struct Case {
        std::uint64_t received;
        std::optional<std::uint64_t> total;
        const char* text;
    };
    const Case cases[] = {
        {2'500, 10'000, "25%"},
        {0, 10'000, "0%"},
        {9'999, 10'000, "99%"},
        {10'000, 10'000, "100%"},
        // A server that sends more than it announced.
        {15'000, 10'000, "100%"},
        // No total, or a total of zero: the bytes so far.
        {1'536, std::nullopt, "1.5 KB"},
        {1'536, 0, "1.5 KB"},
        {0, std::nullopt, "0 B"},
        {1'023, std::nullopt, "1023 B"},
        {1'024, std::nullopt, "1.0 KB"},
        {1'048'576, std::nullopt, "1.0 MB"},
        {5'452'595, std::nullopt, "5.2 MB"},
        // Never a larger unit than megabytes.
        {3'221'225'472ull, std::nullopt, "3072.0 MB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.received);
        EXPECT_EQ(export_progress_text(c.received, c.total), c.text);
    }
}

TEST(ExportProgress, FractionOnlyForAKnownTotal)
{
    EXPECT_EQ(export_progress_fraction(2'500, 10'000), 0.25);
    EXPECT_EQ(export_progress_fraction(15'000, 10'000), 1.0);
    EXPECT_FALSE(export_progress_fraction(2'500, std::nullopt));
    EXPECT_FALSE(export_progress_fraction(2'500, 0));
}
