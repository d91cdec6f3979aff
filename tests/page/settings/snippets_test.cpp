/*
 * Checks `agent_snippet`, which renders the text that registers the program as an MCP server for
 * each entry of `MCP_CLIENTS`. One test compares each format with a golden string for a path full
 * of quotes, a backslash and a tab. Another parses every snippet back with nlohmann::json, a TOML
 * reader or a shell-word splitter and requires the original path plus the `--mcp-server` argument.
 * The last test checks the table size, the default entry, format sharing, invalid UTF-8 and the
 * two escaping helpers.
 */
#include "page/settings/snippets.hpp"
#include "support/process.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <memory>

#include <nlohmann/json.hpp>

using namespace quendry;
using namespace quendry::page::settings;

namespace {

// Spaces, both quotes, a backslash and a tab.
const std::string HOSTILE = "/opt/My \"Q\" it's\\bin\tx/quendry";

// Searches linearly by name and throws when the name is absent, so a renamed table entry fails the
// test instead of returning a wrong client.
const McpClient& client_named(std::string_view name)
{
    for (const auto& client : MCP_CLIENTS)
        if (client.name == name) return client;
    throw std::out_of_range("no such client");
}

nlohmann::json parse_toml(const std::string& text)
{
    // Parses with exceptions off (third argument false), so bad text yields a discarded value that
    // callers test with `is_discarded`.
    return nlohmann::json::parse(test::toml_as_json(text), nullptr, false);
}

} // namespace

TEST(AgentSnippets, EveryFormatMatchesItsGolden)
{
    struct Case {
        const char* client;
        const char* golden;
    };
    const Case cases[] = {
        {"Claude Desktop",
            "{\n  \"mcpServers\": {\n    \"quendry\": {\n      \"command\": \"/opt/My \\\"Q\\\" it's\\\\bin\\u0009x/"
            "quendry\",\n      \"args\": [\"--mcp-server\"]\n    }\n  }\n}"},
        {"Claude Code", "claude mcp add quendry -- '/opt/My \"Q\" it'\\''s\\bin\tx/quendry' --mcp-server"},
        {"Codex",
            "[mcp_servers.quendry]\ncommand = \"/opt/My \\\"Q\\\" it's\\\\bin\\u0009x/quendry\"\nargs = "
            "[\"--mcp-server\"]"},
        {"OpenCode",
            "{\n  \"mcp\": {\n    \"quendry\": {\n      \"type\": \"local\",\n      \"command\": [\"/opt/My \\\"Q\\\" "
            "it's\\\\bin\\u0009x/quendry\", \"--mcp-server\"],\n      \"enabled\": true\n    }\n  }\n}"},
        {"VS Code",
            "{\n  \"servers\": {\n    \"quendry\": {\n      \"type\": \"stdio\",\n      \"command\": \"/opt/My "
            "\\\"Q\\\" it's\\\\bin\\u0009x/quendry\",\n      \"args\": [\"--mcp-server\"]\n    }\n  }\n}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.client);
        EXPECT_EQ(agent_snippet(client_named(c.client), HOSTILE), c.golden);
    }
}

TEST(AgentSnippets, EachSnippetParsesBackToTheCommand)
{
    // Besides HOSTILE, the paths add control bytes including 0x7f, non-ASCII letters, and shell
    // metacharacters `$` and backticks that the quoting must keep literal.
    const std::string paths[] = {HOSTILE, "/usr/bin/quendry", "/tmp/ctl\x01\x1f\x7f/q", "/opt/ünï/$HOME/`q`"};
    for (const auto& path : paths) {
        SCOPED_TRACE(path);
        for (const auto& client : MCP_CLIENTS) {
            SCOPED_TRACE(client.name);
            auto text = agent_snippet(client, path);
            // Every path here is valid UTF-8, so each client must produce a snippet.
            ASSERT_TRUE(text);
            switch (client.format) {
            case SnippetFormat::McpServers:
            case SnippetFormat::Servers: {
                auto json = nlohmann::json::parse(*text, nullptr, false);
                ASSERT_FALSE(json.is_discarded());
                // The two JSON shapes differ only in the top-level key and in the "type" field
                // that Servers adds.
                auto key = client.format == SnippetFormat::Servers ? "servers" : "mcpServers";
                auto& server = json[key]["quendry"];
                EXPECT_EQ(server["command"], path);
                EXPECT_EQ(server["args"], nlohmann::json::array({"--mcp-server"}));
                if (client.format == SnippetFormat::Servers) {
                    EXPECT_EQ(server["type"], "stdio");
                }
                break;
            }
            case SnippetFormat::Mcp: {
                auto json = nlohmann::json::parse(*text, nullptr, false);
                ASSERT_FALSE(json.is_discarded());
                // This format puts the path and the argument together in one command array instead
                // of separate command and args fields.
                EXPECT_EQ(json["mcp"]["quendry"]["command"], nlohmann::json::array({path, "--mcp-server"}));
                EXPECT_EQ(json["mcp"]["quendry"]["enabled"], true);
                break;
            }
            case SnippetFormat::Toml: {
                auto json = parse_toml(*text);
                ASSERT_FALSE(json.is_discarded());
                EXPECT_EQ(json["mcp_servers"]["quendry"]["command"], path);
                EXPECT_EQ(json["mcp_servers"]["quendry"]["args"], nlohmann::json::array({"--mcp-server"}));
                break;
            }
            case SnippetFormat::CommandLine:
                // Shell splitting must return the whole path as a single unchanged word between
                // `--` and the flag.
                EXPECT_EQ(test::shell_words(*text),
                    (std::vector<std::string> {"claude", "mcp", "add", "quendry", "--", path, "--mcp-server"}));
                break;
            }
        }
    }
}

TEST(AgentSnippets, TableAndEdges)
{
    // The table has eight entries, and `DEFAULT_MCP_CLIENT` indexes into it.
    ASSERT_EQ(MCP_CLIENTS.size(), 8u);
    EXPECT_EQ(MCP_CLIENTS[DEFAULT_MCP_CLIENT].name, "Claude Code");
    EXPECT_EQ(MCP_CLIENTS[DEFAULT_MCP_CLIENT].instruction, "Run this in a terminal.");
    // The clients sharing a format differ only in their instruction.
    auto cursor = agent_snippet(client_named("Cursor"), "/q");
    EXPECT_EQ(agent_snippet(client_named("Windsurf"), "/q"), cursor);
    EXPECT_EQ(agent_snippet(client_named("Gemini CLI"), "/q"), cursor);
    EXPECT_EQ(agent_snippet(client_named("Claude Desktop"), "/q"), cursor);
    // A path containing the byte 0xff is not valid UTF-8, and no snippet is returned for it.
    EXPECT_FALSE(agent_snippet(client_named("Cursor"), "/q\xff"));

    EXPECT_EQ(escape_quotes(R"(a\"b)"), R"(a\\\"b)");
    const std::string two[] = {"a", "b\"c"};
    // Each argument is wrapped in double quotes with inner quotes escaped, and the arguments are
    // joined by ", ".
    EXPECT_EQ(quoted_args(two), R"("a", "b\"c")");
}
