/*
 * Builds the tool descriptions shown to the agent and the shape of each tool's answer.
 * build_tool_list assembles every tool from the property and tool helpers, and mcp_tool_list
 * builds that list once and hands out a copy on each call. tool_text and tool_error both go
 * through one_text, which moves the text into a one-element content vector. tool_result then turns
 * each text into a typed item and adds the error flag.
 */
#include "localdata/mcp/tools/schemas.hpp"

#include <format>

namespace quendry::localdata::mcp {

namespace {

// One schema entry, a JSON type and its description, for example {"type": "integer",
// "description": "Rows to skip..."}.
Json property(const char* type, std::string description)
{
    return Json {{"type", type}, {"description", std::move(description)}};
}

// The inputSchema is always of type object. `required` lists the property names a call must
// supply, and an empty array means none.
Json tool(const char* name, const char* description, Json properties, Json required)
{
    return Json {
        {"name", name},
        {"description", description},
        {"inputSchema",
            Json {{"type", "object"}, {"properties", std::move(properties)}, {"required", std::move(required)}}},
    };
}

Json build_tool_list()
{
    Json list = Json::array();
    // A tool without arguments gets an empty properties object and an empty required array, as
    // get_profile does too.
    list.push_back(tool("list_datasets",
        "List the datasets in the local copy of this person's Quendry data, with row counts where known, file sizes, "
        "and when each was last synced. Start here: the names this returns are the only ones read_dataset accepts.",
        Json::object(), Json::array()));
    list.push_back(tool("read_dataset",
        "Read rows from one dataset in the local copy. Returns a page of rows exactly as the export wrote them, "
        "newest-first ordering is NOT guaranteed \u2014 rows come back in file order. Use limit and offset to page.",
        Json {
            {"name", property("string", "Dataset name, as returned by list_datasets.")},
            {"limit",
                property("integer",
                    "Rows to return. Default " + std::to_string(READ_LIMIT_DEFAULT) + ", minimum 1, maximum "
                        + std::to_string(READ_LIMIT_MAX) + ".")},
            {"offset", property("integer", "Rows to skip before returning. Default 0.")},
            {"since",
                property("string",
                    "Optional ISO-8601 date or timestamp. Only rows whose own timestamp is at or after it are "
                    "returned. Rows with no recognisable timestamp column are dropped when this is set.")},
        },
        Json::array({"name"})));
    list.push_back(tool("get_profile",
        "The person's own profile as the local copy holds it \u2014 name, handle, and whatever else they have told "
        "Quendry about themselves.",
        Json::object(), Json::array()));
    // SEARCH_LIMIT_DEFAULT and SEARCH_LIMIT_MAX are formatted in, giving "Default 20, maximum
    // 200."
    list.push_back(tool("search_messages",
        "Search this person's conversation with quendry for a word or phrase. Case-insensitive substring match over "
        "message content; newest first. Requires the messages dataset to be present in the local copy.",
        Json {
            {"query", property("string", "Text to look for. Case-insensitive.")},
            {"limit",
                property("integer",
                    std::format(
                        "Messages to return. Default {}, maximum {}.", SEARCH_LIMIT_DEFAULT, SEARCH_LIMIT_MAX))},
        },
        Json::array({"query"})));
    return list;
}

} // namespace

namespace {

// Not through a braced list: its elements are constant, so the text (a
// whole page of rows, perhaps) would be copied instead of moved.
ToolOutput one_text(std::string text, bool is_error)
{
    ToolOutput output {.content = {}, .is_error = is_error};
    output.content.push_back(std::move(text));
    return output;
}

} // namespace

ToolOutput tool_text(std::string text)
{
    return one_text(std::move(text), false);
}

ToolOutput tool_error(std::string text)
{
    return one_text(std::move(text), true);
}

Json text_content(std::vector<std::string> texts)
{
    // A page of rows is one long text: moved, not copied.
    Json items = Json::array();
    for (auto& text : texts) {
        Json item = Json::object();
        item["text"] = std::move(text);
        item["type"] = "text";
        items.push_back(std::move(item));
    }
    return items;
}

Json tool_result(ToolOutput output)
{
    Json result = Json::object();
    result["content"] = text_content(std::move(output.content));
    // This is false for results from tool_text and true for those from tool_error, so the agent
    // can tell a failed call from a page of rows.
    result["isError"] = output.is_error;
    return result;
}

Json mcp_tool_list()
{
    // The list is built on the first call only, and C++ makes that static initialisation happen
    // once even across threads. Each call returns a copy, so a caller may change its copy without
    // touching the shared list.
    static const Json list = build_tool_list();
    return list;
}

} // namespace quendry::localdata::mcp
