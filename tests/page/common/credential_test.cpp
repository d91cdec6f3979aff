// The credential cell as controllers compare it with the copy they last
// saw: a controller that finds "changed" on every look sends itself a
// reset each round and never lets its pump leave the main loop.
#include "page/common/credential.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quendry::page::common {
namespace {

TEST(CredentialState, ComparesWithTheLastSeenCopyByValue)
{
    struct Case {
        const char* name;
        std::optional<std::string> cell;
        std::optional<std::string> seen;
        bool equal;
    };
    const Case cases[] = {
        {"both empty", std::nullopt, std::nullopt, true},
        {"signed out since", std::nullopt, "a", false},
        {"signed in since", "a", std::nullopt, false},
        {"same credential", "a", "a", true},
        {"another account", "a", "b", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CredentialState cell;
        if (c.cell) cell = core::SecretString(*c.cell);
        std::optional<core::SecretString> seen;
        if (c.seen) seen = core::SecretString(*c.seen);
        EXPECT_EQ(cell == seen, c.equal);
        EXPECT_EQ(seen == cell, c.equal);
        EXPECT_EQ(cell != seen, !c.equal);
        EXPECT_EQ(cell == std::nullopt, !c.cell.has_value());
    }
}

TEST(CredentialState, EveryWriteTellsTheWatchersUntilTheWatchIsDropped)
{
    CredentialState cell;
    int told = 0;
    auto watch = cell.watch([&] { ++told; });
    cell = core::SecretString("a");
    cell.reset();
    cell.emplace("b");
    cell = std::nullopt;
    EXPECT_EQ(told, 4);
    watch.reset();
    cell = core::SecretString("c");
    EXPECT_EQ(told, 4);
}

} // namespace
} // namespace quendry::page::common
