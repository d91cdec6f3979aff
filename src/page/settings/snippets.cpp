/*
 * Turns an MCP client's SnippetFormat into the configuration text that registers this program's
 * server with that client. agent_snippet checks that the command is UTF-8 and supplies the fixed
 * server name and argument. render_agent_snippet then builds JSON, TOML or a shell line from them.
 * Command and argument values written into JSON or TOML strings pass through escape_quotes, while
 * the shell line's command goes through shell_single_quoted.
 */
#include "page/settings/snippets.hpp"

#include <glib.h>

#include <cstdio>
#include <vector>

namespace quendry::page::settings {

namespace {

// Wraps the text in single quotes; each quote inside closes the quoting, adds a backslash-escaped
// quote and reopens it, so it's becomes 'it'\''s'.
std::string shell_single_quoted(std::string_view text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

// Puts a '\n' between lines and none after the last one.
std::string joined_lines(std::initializer_list<std::string> lines)
{
    std::string out;
    for (const auto& line : lines) {
        if (!out.empty()) out += '\n';
        out += line;
    }
    return out;
}

} // namespace

std::string escape_quotes(std::string_view text)
{
    std::string out;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7f) {
            // \uXXXX reads the same in JSON and in TOML basic strings.
            char escaped[7];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

std::string quoted_args(std::span<const std::string> items)
{
    std::string out;
    for (const auto& item : items) {
        if (!out.empty()) out += ", ";
        out += "\"" + escape_quotes(item) + "\"";
    }
    return out;
}

std::string render_agent_snippet(
    SnippetFormat format, std::string_view name, std::string_view command, std::span<const std::string> args)
{
    std::string n(name);
    std::string cmd = escape_quotes(command);
    std::string arg_list = quoted_args(args);
    switch (format) {
    case SnippetFormat::McpServers:
        return joined_lines({"{", "  \"mcpServers\": {", "    \"" + n + "\": {", "      \"command\": \"" + cmd + "\",",
            "      \"args\": [" + arg_list + "]", "    }", "  }", "}"});
    case SnippetFormat::Servers:
        return joined_lines({"{", "  \"servers\": {", "    \"" + n + "\": {", "      \"type\": \"stdio\",",
            "      \"command\": \"" + cmd + "\",", "      \"args\": [" + arg_list + "]", "    }", "  }", "}"});
    // This format takes one array holding the command followed by its arguments, so the command is
    // quoted and escaped along with them rather than placed in its own field.
    case SnippetFormat::Mcp: {
        std::vector<std::string> list {std::string(command)};
        list.insert(list.end(), args.begin(), args.end());
        return joined_lines({"{", "  \"mcp\": {", "    \"" + n + "\": {", "      \"type\": \"local\",",
            "      \"command\": [" + quoted_args(list) + "],", "      \"enabled\": true", "    }", "  }", "}"});
    }
    case SnippetFormat::Toml:
        return joined_lines({"[mcp_servers." + n + "]", "command = \"" + cmd + "\"", "args = [" + arg_list + "]"});
    // A shell line rather than a file: the command is single-quoted for the shell, and the
    // arguments are appended after it as they are, separated by spaces.
    case SnippetFormat::CommandLine: {
        std::string line = "claude mcp add " + n + " -- " + shell_single_quoted(command) + " ";
        bool first = true;
        for (const auto& arg : args) {
            if (!first) line += " ";
            line += arg;
            first = false;
        }
        return line;
    }
    }
    // Reached only for a value outside the enumerators, and gives an empty text.
    return {};
}

std::optional<std::string> agent_snippet(const McpClient& client, std::string_view command)
{
    if (!g_utf8_validate(command.data(), static_cast<gssize>(command.size()), nullptr)) return std::nullopt;
    const std::string args[] = {std::string(MCP_SERVER_ARGUMENT)};
    return render_agent_snippet(client.format, MCP_SERVER_NAME, command, args);
}

} // namespace quendry::page::settings
