#include "core/text.hpp"

#include <gtest/gtest.h>

namespace quendry::core {
namespace {

struct CapitalizeCase {
    const char* text;
    const char* expected;
};

class CapitalizeFirst : public ::testing::TestWithParam<CapitalizeCase> { };

TEST_P(CapitalizeFirst, UpperCasesOnlyTheFirstCharacter)
{
    EXPECT_EQ(capitalize_first(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, CapitalizeFirst,
    ::testing::Values(CapitalizeCase {"", ""}, CapitalizeCase {"steps", "Steps"}, CapitalizeCase {"ßtraße", "SStraße"},
        CapitalizeCase {"éclair au café", "Éclair au café"}, CapitalizeCase {"x", "X"},
        CapitalizeCase {"9 lives", "9 lives"},
        // Not UTF-8: shown as it came rather than cut mid-character.
        CapitalizeCase {"\xff"
                        "abc",
            "\xff"
            "abc"}));

} // namespace
} // namespace quendry::core
