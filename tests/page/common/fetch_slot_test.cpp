#include "page/common/fetch_slot.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace quendry::page::common;

namespace {

struct Error { };
using Slot = FetchSlot<std::string>;
using Message = ResultMessage<std::string, Error>;

Message ok(std::uint64_t n, std::string data)
{
    return {n, std::move(data)};
}
Message failed(std::uint64_t n)
{
    return {n, std::unexpected(Error {})};
}

struct SheetKey {
    std::optional<std::string> account;
    bool operator==(const SheetKey&) const = default;
};

} // namespace

TEST(FetchSlot, StartsEmptyAndTheFirstRequestCarriesNumberOne)
{
    Slot slot;
    EXPECT_EQ(slot.status(), FetchStatus::NotLoaded);
    EXPECT_FALSE(slot.loading());
    auto before = slot.generation();
    EXPECT_EQ(slot.begin_refresh(), 1u);
    EXPECT_TRUE(slot.loading());
    EXPECT_EQ(slot.status(), FetchStatus::NotLoaded);
    EXPECT_EQ(slot.generation(), before + 1);
}

TEST(FetchSlot, AnAnswerToASupersededRequestIsDropped)
{
    Slot slot;
    auto first = slot.begin_refresh();
    auto second = slot.begin_refresh();
    auto generation = slot.generation();
    EXPECT_FALSE(slot.apply_result(ok(first, "old")));
    EXPECT_TRUE(slot.loading());
    EXPECT_FALSE(slot.has_data());
    EXPECT_EQ(slot.generation(), generation);
    EXPECT_TRUE(slot.apply_result(ok(second, "new")));
    EXPECT_FALSE(slot.loading());
    EXPECT_EQ(slot.data(), "new");
    EXPECT_EQ(slot.status(), FetchStatus::Loaded);
}

TEST(FetchSlot, AFailureKeepsTheLastGoodDataAndALaterSuccessReplacesIt)
{
    Slot slot;
    ASSERT_TRUE(slot.apply_result(ok(slot.begin_refresh(), "first")));

    auto n = slot.begin_refresh();
    EXPECT_EQ(slot.status(), FetchStatus::Refreshing);
    EXPECT_EQ(slot.data(), "first");
    ASSERT_TRUE(slot.apply_result(failed(n)));
    EXPECT_EQ(slot.status(), FetchStatus::Failed);
    EXPECT_EQ(slot.data(), "first");
    EXPECT_FALSE(slot.loading());

    ASSERT_TRUE(slot.apply_result(ok(slot.begin_refresh(), "second")));
    EXPECT_EQ(slot.status(), FetchStatus::Loaded);
    EXPECT_EQ(slot.data(), "second");
}

TEST(FetchSlot, ANewKeyDropsThePreviousKeysDataAtOnce)
{
    FetchSlot<std::string, SheetKey> slot;
    ASSERT_TRUE(slot.apply_result(ResultMessage<std::string, Error> {slot.begin_for_key({"a"}), "sheet a"}));
    auto n = slot.begin_for_key({"b"});
    EXPECT_FALSE(slot.has_data());
    EXPECT_EQ(slot.status(), FetchStatus::NotLoaded);
    EXPECT_EQ(slot.key(), SheetKey {"b"});
    EXPECT_TRUE(slot.apply_result(ResultMessage<std::string, Error> {n, "sheet b"}));
    EXPECT_EQ(slot.data(), "sheet b");
}

TEST(FetchSlot, ResetAfterSignOutMakesTheLateAnswerStale)
{
    FetchSlot<std::string, SheetKey> slot;
    ASSERT_TRUE(slot.apply_result(ResultMessage<std::string, Error> {slot.begin_for_key({"a"}), "sheet a"}));
    auto in_flight = slot.begin_refresh();
    auto generation = slot.generation();
    slot.reset();
    EXPECT_EQ(slot.generation(), generation + 1);
    EXPECT_FALSE(slot.apply_result(ResultMessage<std::string, Error> {in_flight, "late"}));
    EXPECT_FALSE(slot.has_data());
    EXPECT_FALSE(slot.loading());
    EXPECT_EQ(slot.status(), FetchStatus::NotLoaded);
    EXPECT_EQ(slot.key(), SheetKey {});
    EXPECT_GT(slot.current_request(), in_flight);
}

TEST(FetchSlot, ChangingTheKeyAloneDoesNotAskForARender)
{
    FetchSlot<std::string, std::string> slot;
    auto generation = slot.generation();
    slot.set_key("year");
    EXPECT_EQ(slot.generation(), generation);
    EXPECT_EQ(slot.key(), "year");
}
