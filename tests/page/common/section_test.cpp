/*
 * Checks the helpers that turn an optional page part into a SectionSlot. A missing part becomes an
 * Unavailable error that carries the part's name. A name found in a list of unavailable parts
 * overrides any data that is present.
 */
#include "page/common/section.hpp"

#include <gtest/gtest.h>

using namespace quendry::page::common;
using Kind = quendry::api::PageClientError::Kind;

namespace {

// True only when the slot holds an error, that error is Unavailable, and its text equals the name
// exactly; a present value or another name both give false.
template <typename T> bool unavailable_as(const SectionSlot<T>& slot, const std::string& name)
{
    return !slot && slot.error().kind == Kind::Unavailable && slot.error().text == name;
}

} // namespace

TEST(Section, AnAbsentPartIsUnavailableUnderItsName)
{
    EXPECT_TRUE(unavailable_as(section_or_unavailable<int>(std::nullopt, "series"), "series"));
    auto present = section_or_unavailable<int>(4, "profile");
    ASSERT_TRUE(present);
    EXPECT_EQ(*present, 4);
}

TEST(Section, AListingWinsOverDataAndMatchesExactly)
{
    struct Case {
        const char* name;
        std::optional<int> part;
        std::vector<std::string> unavailable;
        std::optional<int> expected; // none: Unavailable ("ranked")
    };
    // A listed name wins even over data, as the first case shows. The second case shows the match
    // is case-sensitive: "Ranked" does not match "ranked", so the 3 survives.
    const Case cases[] = {
        {"data and listed", 3, {"years", "ranked"}, {}},
        {"listed with a capital", 3, {"Ranked"}, 3},
        {"absent, not listed", std::nullopt, {}, {}},
        {"present, not listed", 3, {"mine"}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto slot = section_unless_listed(c.part, c.unavailable, "ranked");
        if (c.expected) {
            ASSERT_TRUE(slot);
            EXPECT_EQ(*slot, *c.expected);
        } else {
            EXPECT_TRUE(unavailable_as(slot, "ranked"));
        }
    }
}

TEST(Section, AnUnlistedAbsentPlaceStaysEmptyNotUnavailable)
{
    // section_if_not_listed wraps an optional, so an absent, unlisted part is a successful slot
    // whose inner value is empty. Only listing the name makes it Unavailable, even with a value of
    // 5.
    auto empty = section_if_not_listed<int>(std::nullopt, {}, "place");
    ASSERT_TRUE(empty);
    EXPECT_FALSE(*empty);
    EXPECT_TRUE(unavailable_as(section_if_not_listed<int>(5, {"place"}, "place"), "place"));
}
