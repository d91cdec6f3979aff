#include "storage/installation_id.hpp"
#include "storage/namespace_key.hpp"

#include "support/process.hpp"
#include "support/temp_env.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quendry;
using quendry::test::read_file;
using quendry::test::write_file;

namespace {

class InstallationIdTest : public quendry::test::IsolatedTest {
protected:
    std::filesystem::path dir = env.state_home() / "quendry";
    std::filesystem::path file = dir / "installation-id";

    unsigned mode_of(const std::filesystem::path& path)
    {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0);
        return st.st_mode & 0777;
    }
    ino_t inode_of(const std::filesystem::path& path)
    {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0);
        return st.st_ino;
    }
};

const std::string ID32 = "0123456789abcdef0123456789abcdef";
const std::string ID64 = ID32 + ID32;

} // namespace

TEST_F(InstallationIdTest, ReadOrCreateTable)
{
    struct Case {
        const char* what;
        std::optional<std::string> content; // none: no file
        mode_t mode;
        bool kept;
    };
    const Case cases[] = {
        {"no file", std::nullopt, 0600, false},
        {"32 lowercase", ID32, 0600, true},
        {"uppercase replaced", "0123456789ABCDEF0123456789abcdef", 0600, false},
        {"64 accepted", ID64, 0600, true},
        {"65 replaced", ID64 + "a", 0600, false},
        {"31 replaced", ID32.substr(1), 0600, false},
        {"another character replaced", ID32.substr(1) + "g", 0600, false},
        {"not UTF-8 replaced", std::string(31, 'a') + "\xff", 0600, false},
        {"0644 repaired", ID32, 0644, true},
        {"trailing line feed accepted", ID32 + "\n", 0600, true},
        {"surrounding whitespace accepted", "  " + ID32 + " \t\n", 0640, true},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(dir);
        if (c.content) {
            std::filesystem::create_directories(dir);
            write_file(file, *c.content);
            ::chmod(file.c_str(), c.mode);
        }
        auto id = storage::read_or_create_installation_id(dir);
        ASSERT_TRUE(id) << c.what << ": " << id.error().message;
        EXPECT_EQ(mode_of(file), 0600u) << c.what;
        if (c.kept) {
            auto trimmed = *c.content;
            trimmed.erase(0, trimmed.find_first_not_of(" \t\n"));
            trimmed.erase(trimmed.find_last_not_of(" \t\n") + 1);
            EXPECT_EQ(*id, trimmed) << c.what;
            // A kept id is never rewritten, whitespace and all.
            EXPECT_EQ(read_file(file), *c.content) << c.what;
        } else {
            EXPECT_EQ(id->size(), 32u) << c.what;
            EXPECT_TRUE(storage::is_valid_installation_id(*id)) << c.what;
            EXPECT_EQ(read_file(file), *id) << c.what;
        }
        // The next read finds the same id.
        EXPECT_EQ(storage::read_or_create_installation_id(dir), *id) << c.what;
    }
}

TEST_F(InstallationIdTest, WithoutAStateDirectory)
{
    env.set("XDG_STATE_HOME", std::nullopt);
    env.set("HOME", std::nullopt);
    auto id = storage::load_installation_id();
    ASSERT_FALSE(id);
    EXPECT_EQ(id.error().kind, storage::IoErrorKind::NotFound);
    EXPECT_EQ(id.error().message, "no XDG state directory could be resolved");
    EXPECT_EQ(storage::peek_installation_id(), std::nullopt);
    EXPECT_FALSE(storage::store_installation_id(ID32));
}

TEST_F(InstallationIdTest, PeekNeverCreatesOrRepairs)
{
    EXPECT_EQ(storage::peek_installation_id(), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(file));
    std::filesystem::create_directories(dir);
    write_file(file, ID32 + "\n");
    ::chmod(file.c_str(), 0644);
    EXPECT_EQ(storage::peek_installation_id(), ID32);
    EXPECT_EQ(mode_of(file), 0644u);
    write_file(file, "ABC");
    EXPECT_EQ(storage::peek_installation_id(), std::nullopt);
    EXPECT_EQ(read_file(file), "ABC");
}

TEST_F(InstallationIdTest, StoringAnIdHandedInFromOutside)
{
    ASSERT_TRUE(storage::store_installation_id(ID32));
    EXPECT_EQ(read_file(file), ID32);
    EXPECT_EQ(mode_of(file), 0600u);
    auto inode = inode_of(file);

    // The same id again: nothing is written.
    ASSERT_TRUE(storage::store_installation_id(ID32));
    EXPECT_EQ(inode_of(file), inode);

    // A damaged id never replaces the good one.
    for (std::string bad : {std::string(""), std::string("0123456789ABCDEF0123456789abcdef"), ID32 + "\n", ID64 + "0",
             std::string("../../etc/passwd")}) {
        auto stored = storage::store_installation_id(bad);
        ASSERT_FALSE(stored) << bad;
        EXPECT_EQ(stored.error().kind, storage::IoErrorKind::InvalidInput);
        EXPECT_EQ(read_file(file), ID32) << bad;
    }

    ASSERT_TRUE(storage::store_installation_id(ID64));
    EXPECT_EQ(read_file(file), ID64);
    EXPECT_EQ(mode_of(file), 0600u);
}

TEST(NamespaceKey, MatchesSha256sum)
{
    for (std::int64_t account : {1LL, -1LL, 0LL, 9223372036854775807LL, -9223372036854775807LL - 1}) {
        auto text = ID32 + ":" + std::to_string(account);
        auto result = quendry::test::run_process({"/usr/bin/sha256sum"}, text);
        ASSERT_EQ(result.exit_status, 0);
        auto key = storage::namespace_key(ID32, account);
        EXPECT_EQ(key, result.out.substr(0, 24)) << account;
        EXPECT_EQ(key.size(), 24u);
    }
    EXPECT_NE(storage::namespace_key(ID32, 1), storage::namespace_key(ID32, -1));
    EXPECT_EQ(storage::SIGNED_OUT, "signed-out");
}
