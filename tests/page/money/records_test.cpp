/*
 * Tests strict JSON decoding of the five money records (Overview, Accounts, Sheet, Spending,
 * Recurring) through core::record::decode. One test spot-checks fields decoded from stored API
 * bodies, and another shows that an empty object decodes to defaults. A parameterised table pairs
 * each record's decoder with a body and whether decoding must succeed, pinning down how nulls,
 * counts, repeated members, unknown members and non-object documents are handled.
 */
#include "core/record/codec.hpp"
#include "page/money/records.hpp"
#include "support/fake_api.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace quendry::page::money {
namespace {

// Reduces a decode to pass or fail so that decoders for different record types fit the single
// std::function signature used in the case table.
template <typename Record> bool decodes(const std::string& body)
{
    return core::record::decode<Record>(body).has_value();
}

TEST(MoneyRecords, FixturesDecodeInFull)
{
    auto overview = core::record::decode<Overview>(test::api_fixture("money/overview-negative.json"));
    // gtest evaluates the streamed error().message() only when the assertion fails, so the error
    // is read only when the decode has actually failed.
    ASSERT_TRUE(overview) << overview.error().message();
    // The total stays text, so the exact decimal string, sign included, comes through unchanged.
    EXPECT_EQ(overview->total_usd, "-48210.75");
    EXPECT_EQ(overview->bands.size(), 5u);
    ASSERT_TRUE(overview->spend);
    EXPECT_EQ(overview->spend->top.front().share, 27.6);
    EXPECT_FALSE(overview->rate_as_of);
    // complete holds DayFlag values, so an index into it compares against a DayFlag, not a plain
    // bool.
    EXPECT_EQ(overview->series.complete[2], DayFlag {false});
    EXPECT_FALSE(overview->attention[0].on);

    auto accounts = core::record::decode<Accounts>(test::api_fixture("money/accounts-liabilities.json"));
    ASSERT_TRUE(accounts) << accounts.error().message();
    // The key keeps '/', '?', '#' and '%' as plain characters. request_test sends this same key
    // and expects it escaped into a single path segment.
    EXPECT_EQ(accounts->groups[1].accounts[0].key, "acct/42?view=full#top%20x");
    EXPECT_EQ(accounts->groups[1].accounts[0].signed_amount, "-6550.85");
    EXPECT_TRUE(accounts->groups[1].accounts[0].failing);

    auto sheet = core::record::decode<Sheet>(test::api_fixture("money/sheet-credit.json"));
    ASSERT_TRUE(sheet) << sheet.error().message();
    ASSERT_TRUE(sheet->flows);
    EXPECT_EQ(sheet->dust[0].symbol, "DUST");
    EXPECT_EQ(sheet->unpriced_count, 1u);

    auto spending = core::record::decode<Spending>(test::api_fixture("money/spending-november.json"));
    ASSERT_TRUE(spending) << spending.error().message();
    EXPECT_EQ(spending->categories[1].children[0].key, "Bakery");
    EXPECT_EQ(spending->income.size(), 1u);

    auto recurring = core::record::decode<Recurring>(test::api_fixture("money/recurring-forecast.json"));
    ASSERT_TRUE(recurring) << recurring.error().message();
    EXPECT_EQ(recurring->months[0].streams.size(), 3u);
    EXPECT_TRUE(recurring->partial);
}

// Every member may be missing. {} decodes for all five records, leaving optionals empty, counts at
// zero and lists empty.
TEST(MoneyRecords, AnEmptyObjectIsAnEmptyAnswer)
{
    auto overview = core::record::decode<Overview>(std::string("{}"));
    ASSERT_TRUE(overview);
    EXPECT_FALSE(overview->stated);
    EXPECT_FALSE(overview->spend);
    EXPECT_FALSE(overview->as_of);
    EXPECT_EQ(overview->linked.banks, 0u);
    EXPECT_TRUE(overview->bands.empty());
    EXPECT_TRUE(decodes<Accounts>("{}"));
    EXPECT_TRUE(decodes<Sheet>("{}"));
    EXPECT_TRUE(decodes<Spending>("{}"));
    EXPECT_TRUE(decodes<Recurring>("{}"));
}

// decode is one of the decodes<Record> instances declared below; ok is the outcome the case
// expects.
struct DecodeCase {
    const char* name;
    std::function<bool(const std::string&)> decode;
    const char* body;
    bool ok;
};

class MoneyDecode : public ::testing::TestWithParam<DecodeCase> { };

TEST_P(MoneyDecode, FollowsTheStrictRules)
{
    // The body is streamed on failure so the offending input appears in the test log.
    EXPECT_EQ(GetParam().decode(GetParam().body), GetParam().ok) << GetParam().body;
}

// Named instances let each table row say which record it decodes.
const auto OVERVIEW = decodes<Overview>;
const auto ACCOUNTS = decodes<Accounts>;
const auto SHEET = decodes<Sheet>;
const auto SPENDING = decodes<Spending>;
const auto RECURRING = decodes<Recurring>;

// Rules fixed by the table: members that are not nullable refuse null (total_usd, mask, month,
// from, undated, merchant). Counts refuse negatives, fractions and even 3.0. A repeated member
// name fails, and the top level must be an object. Unknown members are ignored at any depth, and
// share accepts an integer. Null is accepted for as_of, rate_as_of, spend, flows, last_synced_at
// and on.
INSTANTIATE_TEST_SUITE_P(Cases, MoneyDecode,
    ::testing::Values(DecodeCase {"null_total", OVERVIEW, R"({"total_usd":null})", false},
        DecodeCase {"negative_count", OVERVIEW, R"({"unpriced_count":-1})", false},
        DecodeCase {"fractional_count", OVERVIEW, R"({"unpriced_count":2.5})", false},
        DecodeCase {"whole_float_count", OVERVIEW, R"({"unpriced_count":3.0})", false},
        DecodeCase {"repeated_bands", OVERVIEW, R"({"bands":[],"bands":[]})", false},
        DecodeCase {"json_null", OVERVIEW, "null", false}, DecodeCase {"json_number", OVERVIEW, "42", false},
        DecodeCase {"json_text", OVERVIEW, R"("overview")", false},
        DecodeCase {"nullable_members", OVERVIEW,
            R"({"as_of":null,"rate_as_of":null,"spend":null,"attention":[{"label":"x","on":null}]})", true},
        DecodeCase {"unknown_members_anywhere", OVERVIEW,
            R"({"extra":{"a":[1,2]},"linked":{"banks":1,"zones":3},"bands":[{"key":"cash","x":null}]})", true},
        DecodeCase {"share_as_integer", OVERVIEW, R"({"spend":{"top":[{"share":40}]}})", true},
        DecodeCase {"stream_null_member", OVERVIEW, R"({"expected":[{"merchant":null}]})", false},
        DecodeCase {"repeated_groups", ACCOUNTS, R"({"groups":[],"groups":[]})", false},
        DecodeCase {"null_mask", ACCOUNTS, R"({"groups":[{"accounts":[{"mask":null}]}]})", false},
        DecodeCase {"null_synced_and_as_of", ACCOUNTS,
            R"({"as_of":null,"groups":[{"accounts":[{"last_synced_at":null}]}]})", true},
        DecodeCase {"negative_banks", ACCOUNTS, R"({"linked":{"banks":-2}})", false},
        DecodeCase {"failing_as_text", ACCOUNTS, R"({"groups":[{"accounts":[{"failing":"yes"}]}]})", false},
        DecodeCase {"null_flows", SHEET, R"({"flows":null})", true},
        DecodeCase {"complete_not_boolean", SHEET, R"({"complete":[true,1]})", false},
        DecodeCase {"history_number", SHEET, R"({"history":["1",2]})", false},
        DecodeCase {"negative_unpriced", SHEET, R"({"unpriced_count":-3})", false},
        DecodeCase {"null_month", SPENDING, R"({"month":null})", false},
        DecodeCase {"negative_through_day", SPENDING, R"({"through_day":-1})", false},
        DecodeCase {"available_as_text", SPENDING, R"({"available":"2026-11"})", false},
        DecodeCase {"repeated_member", SPENDING, R"({"net":"1","net":"2"})", false},
        DecodeCase {"null_as_of", RECURRING, R"({"as_of":null})", true},
        DecodeCase {"null_from", RECURRING, R"({"from":null})", false},
        DecodeCase {"null_stream_list", RECURRING, R"({"undated":null})", false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quendry::page::money
