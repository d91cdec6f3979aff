#include "app/run_mode.hpp"

#include "support/process.hpp"
#include "support/temp_env.hpp"

#include <gtest/gtest.h>

using namespace quendry;
using app::RunMode;

namespace {

const char* const MANIFEST = "app-id=health.quendry.Quendry\n"
                             "dev-placeholders=off\n"
                             "destinations=10\n"
                             "destination-order=today,twin,calendar,people,map,data,money,chat,sources,settings\n";

} // namespace

TEST(RunMode, ChosenByWholeArguments)
{
    struct Case {
        std::vector<std::string_view> args;
        RunMode expected;
    };
    const Case cases[] = {
        {{"quendry"}, RunMode::Window}, {{"quendry", "--shell-manifest"}, RunMode::ShellManifest},
        {{"quendry", "--mcp-server"}, RunMode::McpServer},
        {{"quendry", "--mcp-server", "--shell-manifest"}, RunMode::ShellManifest},
        {{"quendry", "--shell-manifest", "--mcp-server"}, RunMode::ShellManifest},
        {{"quendry", "--mcp-server=x"}, RunMode::Window}, {{"quendry", "--mcp-serverx"}, RunMode::Window},
        {{"quendry", "--shell-manifest2"}, RunMode::Window}, {{"quendry", "x", "--mcp-server"}, RunMode::McpServer},
        {{"--mcp-server"}, RunMode::McpServer}, // the program's own name is scanned too
    };
    for (auto& c : cases) {
        EXPECT_EQ(app::select_run_mode(c.args), c.expected) << (c.args.size() > 1 ? c.args[1] : c.args[0]);
    }
}

using ExecutableTest = quendry::test::IsolatedTest;

TEST_F(ExecutableTest, ManifestIsPrintedExactlyAndWins)
{
    auto bin = quendry::test::quendry_binary();
    for (auto args : {std::vector<std::string> {bin, "--shell-manifest"},
             std::vector<std::string> {bin, "--mcp-server", "--shell-manifest"},
             std::vector<std::string> {bin, "--shell-manifest", "--mcp-server"}}) {
        auto result = quendry::test::run_process(args);
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(result.out, MANIFEST);
        EXPECT_EQ(result.err, "");
    }
    // Neither mode creates any state: no crash recorder, no files.
    EXPECT_TRUE(quendry::test::list_dir(env.state_home()).empty());
}

TEST_F(ExecutableTest, McpServerEndsWithItsInput)
{
    auto result = quendry::test::run_process({quendry::test::quendry_binary(), "--mcp-server"}, "");
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(quendry::test::list_dir(env.state_home()).empty());
}
