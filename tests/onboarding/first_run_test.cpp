#include "onboarding/completions.hpp"
#include "onboarding/first_run.hpp"
#include "storage/installation_id.hpp"
#include "storage/namespace_key.hpp"

#include "support/temp_env.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quendry;
using quendry::test::read_file;
using quendry::test::write_file;

namespace {

class FirstRunTest : public quendry::test::IsolatedTest {
protected:
    std::filesystem::path state = env.state_home() / "quendry";
    std::filesystem::path file = state / "onboarding.json";

    ino_t inode()
    {
        struct stat st {};
        EXPECT_EQ(::stat(file.c_str(), &st), 0);
        return st.st_ino;
    }
};

const std::string NS = "0123456789abcdef01234567";

} // namespace

TEST_F(FirstRunTest, LoadingCompletions)
{
    struct Case {
        const char* content;
        std::size_t size;
    };
    std::filesystem::create_directories(state);
    for (auto c : {Case {"{}", 0}, Case {R"({"x":false})", 1}, Case {R"({"a":true,"b":true})", 2}, Case {"[]", 0},
             Case {R"({"a":1})", 0}, Case {"not json", 0}, Case {R"({"a":true,"a":true})", 0}}) {
        write_file(file, c.content);
        EXPECT_EQ(onboarding::load_completions(state).size(), c.size) << c.content;
    }
    std::filesystem::remove(file);
    EXPECT_TRUE(onboarding::load_completions(state).empty());
}

TEST_F(FirstRunTest, SavingACompletion)
{
    auto refused = onboarding::save_completion(state, storage::SIGNED_OUT);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, storage::IoErrorKind::InvalidInput);
    EXPECT_EQ(refused.error().message, "the signed-out namespace may never be marked complete");
    EXPECT_FALSE(std::filesystem::exists(state));

    ASSERT_TRUE(onboarding::save_completion(state, NS));
    EXPECT_EQ(read_file(file), "{\n  \"" + NS + "\": true\n}");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    auto first = inode();
    ASSERT_TRUE(onboarding::save_completion(state, NS));
    EXPECT_EQ(inode(), first) << "a namespace already complete is not written again";

    // A damaged file counts as empty and is replaced whole.
    write_file(file, "{broken");
    ASSERT_TRUE(onboarding::save_completion(state, NS));
    EXPECT_EQ(read_file(file), "{\n  \"" + NS + "\": true\n}");
    // A namespace marked false becomes true.
    write_file(file, R"({"aa":false})");
    ASSERT_TRUE(onboarding::save_completion(state, "aa"));
    EXPECT_EQ(onboarding::load_completions(state).at("aa"), true);
}

TEST_F(FirstRunTest, CompletingTheFirstRunOfAnAccount)
{
    auto tracker = onboarding::new_first_run_state(state);
    onboarding::complete_first_run(*tracker, -1);
    auto id = storage::peek_installation_id();
    ASSERT_TRUE(id) << "the id is created on first need";
    auto expected = storage::namespace_key(*id, -1);
    EXPECT_EQ(onboarding::namespace_for_account(*tracker, -1), expected);
    auto completions = onboarding::load_completions(state);
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_TRUE(completions.at(expected));

    // Once per run: a removed file is not written again for the same account.
    std::filesystem::remove(file);
    onboarding::complete_first_run(*tracker, -1);
    EXPECT_FALSE(std::filesystem::exists(file));
    onboarding::complete_first_run(*tracker, 7);
    EXPECT_EQ(onboarding::load_completions(state).size(), 1u);
}

TEST_F(FirstRunTest, NothingWithoutAStateDirectory)
{
    auto tracker = onboarding::new_first_run_state(std::nullopt);
    onboarding::complete_first_run(*tracker, 1);
    EXPECT_TRUE(tracker->completed.empty());

    env.set("XDG_STATE_HOME", std::nullopt);
    env.set("HOME", std::nullopt);
    auto lost = onboarding::new_first_run_state(state);
    EXPECT_EQ(onboarding::cached_installation_id(*lost), std::nullopt);
    EXPECT_TRUE(lost->installation_id.empty());
    onboarding::complete_first_run(*lost, 1);
    EXPECT_FALSE(std::filesystem::exists(file));
}
