#include "storage/dirs.hpp"

#include "support/temp_env.hpp"

#include <gtest/gtest.h>

using namespace quendry;
using storage::OptText;

namespace {

struct DirCase {
    const char* label;
    OptText xdg;
    OptText home;
    std::optional<std::string> state;
    std::optional<std::string> config;
    std::optional<std::string> copy_root;
};

std::optional<std::string> as_text(const storage::OptPath& path)
{
    return path ? std::optional<std::string>(path->string()) : std::nullopt;
}

using DirsEnvTest = quendry::test::IsolatedTest;

} // namespace

TEST(Dirs, ResolveFromVariables)
{
    const DirCase cases[] = {
        {"xdg wins", "/x", "/home/p", "/x/quendry", "/x/quendry", "/x/quendry/localdata"},
        {"home fall-back", std::nullopt, "/home/p", "/home/p/.local/state/quendry", "/home/p/.config/quendry",
            "/home/p/.local/share/quendry/localdata"},
        {"neither", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"relative kept as is", "rel", std::nullopt, "rel/quendry", "rel/quendry", "rel/quendry/localdata"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(as_text(storage::state_dir_from(c.xdg, c.home)), c.state) << c.label;
        EXPECT_EQ(as_text(storage::config_dir_from(c.xdg, c.home)), c.config) << c.label;
        EXPECT_EQ(as_text(storage::default_copy_root(c.xdg, c.home)), c.copy_root) << c.label;
    }
}

TEST_F(DirsEnvTest, EmptyOrInvalidVariablesCountAsUnset)
{
    env.set("HOME", "/home/p");
    env.set("XDG_STATE_HOME", "");
    EXPECT_EQ(as_text(storage::state_dir()), "/home/p/.local/state/quendry");
    env.set("XDG_CONFIG_HOME", "/bad\xff");
    EXPECT_EQ(as_text(storage::config_dir()), "/home/p/.config/quendry");
    env.set("HOME", "");
    EXPECT_EQ(storage::state_dir(), std::nullopt);

    env.set("HOME", "/h");
    env.set("XDG_DATA_HOME", "/d");
    env.set("XDG_CONFIG_HOME", std::nullopt);
    env.set("XDG_STATE_HOME", "/s");
    auto dirs = storage::resolve_app_dirs();
    EXPECT_EQ(as_text(dirs.copy_root), "/d/quendry/localdata");
    EXPECT_EQ(as_text(dirs.config), "/h/.config/quendry");
    EXPECT_EQ(as_text(dirs.state), "/s/quendry");
}

TEST_F(DirsEnvTest, RemoveFileFailedIgnoresMissingFiles)
{
    auto file = env.root() / "f";
    quendry::test::write_file(file, "x");
    EXPECT_FALSE(storage::remove_file_failed(file));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(storage::remove_file_failed(file));
    std::filesystem::create_directories(env.root() / "d");
    EXPECT_TRUE(storage::remove_file_failed(env.root() / "d"));
}
