// "Connect an agent": the agent applications that can reach the program's
// MCP server, and the configuration text each of them needs.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quendry::page::settings {

enum class SnippetFormat : std::uint8_t { McpServers, CommandLine, Toml, Mcp, Servers };

struct McpClient {
    std::string_view name;
    std::string_view instruction;
    SnippetFormat format;
};

inline constexpr std::array<McpClient, 8> MCP_CLIENTS {{
    {"Claude Desktop", "Add to claude_desktop_config.json, then restart Claude Desktop.", SnippetFormat::McpServers},
    {"Claude Code", "Run this in a terminal.", SnippetFormat::CommandLine},
    {"Codex", "Add to ~/.codex/config.toml.", SnippetFormat::Toml},
    {"OpenCode", "Add to ~/.config/opencode/opencode.json.", SnippetFormat::Mcp},
    {"Cursor", "Add to ~/.cursor/mcp.json.", SnippetFormat::McpServers},
    {"Windsurf", "Add to ~/.codeium/windsurf/mcp_config.json.", SnippetFormat::McpServers},
    {"Gemini CLI", "Add to ~/.gemini/settings.json.", SnippetFormat::McpServers},
    {"VS Code", "Add to .vscode/mcp.json in your project.", SnippetFormat::Servers},
}};

inline constexpr std::size_t DEFAULT_MCP_CLIENT = 1;
inline constexpr std::string_view MCP_SERVER_NAME = "quendry";
inline constexpr std::string_view MCP_SERVER_ARGUMENT = "--mcp-server";

// The inside of a JSON or TOML basic string: backslash, double quote and
// every control character escaped.
std::string escape_quotes(std::string_view text);
// Each item escaped and between double quotes, joined by ", ".
std::string quoted_args(std::span<const std::string> items);

std::string render_agent_snippet(
    SnippetFormat format, std::string_view name, std::string_view command, std::span<const std::string> args);
// None when the command is not UTF-8.
std::optional<std::string> agent_snippet(const McpClient& client, std::string_view command);

} // namespace quendry::page::settings
