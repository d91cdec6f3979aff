/*
 * Tests the money page's text helpers. amount_text and signed_amount_text turn a server decimal
 * string and a unit into display text. group_thousands inserts commas, and share_text rounds a
 * percentage. chart_model parses value strings into a series with gaps, plus a title and
 * description. parse_amount accepts a string only when all of it is a number.
 */
#include "page/money/amounts.hpp"

#include <gtest/gtest.h>

namespace quendry::page::money {
namespace {

struct AmountCase {
    const char* amount;
    const char* unit;
    const char* expected;
};

class AmountText : public ::testing::TestWithParam<AmountCase> { };

TEST_P(AmountText, WritesTheMagnitudeWithItsUnit)
{
    EXPECT_EQ(amount_text(GetParam().amount, GetParam().unit), GetParam().expected);
}

// A unit comes first with a space. An empty unit appends "(unit not stated)" instead, and an empty
// amount reads "Not stated" whatever the unit. One leading minus is dropped. The rest, such as a
// trailing ".", is shown as sent.
INSTANTIATE_TEST_SUITE_P(Cases, AmountText,
    ::testing::Values(AmountCase {"-1234567.5", "USD", "USD 1,234,567.5"},
        AmountCase {"-1234567.5", "", "1,234,567.5 (unit not stated)"}, AmountCase {"", "USD", "Not stated"},
        AmountCase {"", "", "Not stated"}, AmountCase {"0", "EUR", "EUR 0"},
        // Only one sign is taken off; what the server sent otherwise shows.
        AmountCase {"--5", "USD", "USD -5"}, AmountCase {"12.", "USD", "USD 12."}));

// Figures with no word for their direction keep the sign, the same way in
// every place: right before the number, after the unit.
class SignedAmountText : public ::testing::TestWithParam<AmountCase> { };

TEST_P(SignedAmountText, KeepsTheSignOfANegativeAmount)
{
    EXPECT_EQ(signed_amount_text(GetParam().amount, GetParam().unit), GetParam().expected);
}

// The minus is written as U+2212 between the unit and the digits. A negative zero such as "-0.00"
// loses its sign. "-.5" keeps its sign and gains no leading zero.
INSTANTIATE_TEST_SUITE_P(Cases, SignedAmountText,
    ::testing::Values(AmountCase {"-2500.75", "USD", "USD \u22122,500.75"},
        AmountCase {"-1310.4", "", "\u22121,310.4 (unit not stated)"}, AmountCase {"1520.4", "EUR", "EUR 1,520.4"},
        AmountCase {"", "USD", "Not stated"}, AmountCase {"-0.00", "USD", "USD 0.00"},
        AmountCase {"-.5", "USD", "USD \u2212.5"}));

struct GroupCase {
    const char* text;
    const char* expected;
};

class GroupThousands : public ::testing::TestWithParam<GroupCase> { };

TEST_P(GroupThousands, GroupsOnlyTheIntegerPart)
{
    EXPECT_EQ(group_thousands(GetParam().text), GetParam().expected);
}

// Commas go every three digits to the left of the first '.', with the sign staying in front.
// Everything from the first '.' on is copied unchanged, including a second '.'.
INSTANTIATE_TEST_SUITE_P(Cases, GroupThousands,
    ::testing::Values(GroupCase {"100", "100"}, GroupCase {"1000", "1,000"}, GroupCase {"999999.999", "999,999.999"},
        GroupCase {"1234567", "1,234,567"}, GroupCase {"-1234", "-1,234"}, GroupCase {"", ""},
        GroupCase {"123456.7.8", "123,456.7.8"}, GroupCase {".5", ".5"}));

struct ShareCase {
    double share;
    const char* expected;
};

class ShareText : public ::testing::TestWithParam<ShareCase> { };

TEST_P(ShareText, RoundsHalvesAwayFromZero)
{
    EXPECT_EQ(share_text(GetParam().share), GetParam().expected);
}

// Halves round away from zero: 0.5 gives 1%, 12.5 gives 13% and 12.49 gives 12%. Any non-zero
// magnitude under 0.5, of either sign, reads "less than 1%". Negative zero reads "0%".
INSTANTIATE_TEST_SUITE_P(Cases, ShareText,
    ::testing::Values(ShareCase {0, "0%"}, ShareCase {-0.0, "0%"}, ShareCase {0.3, "less than 1%"},
        ShareCase {-0.3, "less than 1%"}, ShareCase {0.5, "1%"}, ShareCase {12.49, "12%"}, ShareCase {12.5, "13%"},
        ShareCase {100, "100%"}));

// Empty and non-numeric strings become gaps in both the values and the comparison. The description
// names the latest stated value, grouped and with its unit, and writes a negative one with U+2212.
// Empty input still yields a non-empty title.
TEST(MoneyChart, ParsesValuesIntoGapsAndDescribesTheLatestStatedOne)
{
    auto chart = chart_model(
        "Net worth", "USD", {"a", "b", "c", "d"}, {"-100.5", "", "abc", "2500"}, std::vector<std::string> {"1", "x"});
    ASSERT_EQ(chart.model.values.size(), 4u);
    EXPECT_EQ(chart.model.values[0], -100.5);
    EXPECT_FALSE(chart.model.values[1]);
    EXPECT_FALSE(chart.model.values[2]);
    EXPECT_EQ(chart.model.values[3], 2500);
    ASSERT_TRUE(chart.model.comparison);
    EXPECT_EQ(chart.model.comparison->size(), 2u);
    EXPECT_FALSE((*chart.model.comparison)[1]);
    EXPECT_EQ(chart.model.name, "Net worth");
    EXPECT_EQ(chart.model.unit, "USD");
    EXPECT_EQ(chart.texts.title, "Net worth chart");
    EXPECT_NE(chart.texts.description.find("USD 2,500"), std::string::npos) << chart.texts.description;
    auto owing = chart_model("Balance", "USD", {"a", "b"}, {"10", "-6550.85"}, std::nullopt);
    EXPECT_NE(owing.texts.description.find("USD \u22126,550.85"), std::string::npos) << owing.texts.description;

    auto empty = chart_model("Spending", "USD", {}, {}, std::nullopt);
    EXPECT_TRUE(empty.model.values.empty());
    EXPECT_FALSE(empty.model.comparison);
    EXPECT_FALSE(empty.texts.title.empty());
}

// Trailing text after a number refuses the whole string.
TEST(MoneyChart, ParseAmountNeedsTheWholeText)
{
    EXPECT_EQ(parse_amount("12.5"), 12.5);
    EXPECT_EQ(parse_amount("-3"), -3);
    EXPECT_FALSE(parse_amount(""));
    EXPECT_FALSE(parse_amount("abc"));
    EXPECT_FALSE(parse_amount("12.5 USD"));
}

} // namespace
} // namespace quendry::page::money
