// The quick pass over dataset files against the full JSON parser: whatever
// the pass accepts, the parser must accept too and see the same rows, the
// same content and the same timestamps. The same bytes also go through the
// server as one input line.
#include "localdata/mcp/server.hpp"
#include "localdata/mcp/tools/datasets.hpp"
#include "localdata/mcp/tools/row_scan.hpp"

#include <glib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

namespace mcp = quendry::localdata::mcp;
using mcp::Json;

void check(bool ok)
{
    if (!ok) std::abort();
}

void compare_roads(std::string_view doc)
{
    auto quick = mcp::scan_rows(doc);
    if (!quick) return;
    auto full = Json::parse(doc, nullptr, false);
    check(!full.is_discarded());
    auto rows = mcp::dataset_rows(full);
    check(quick->found == rows.has_value());
    if (!rows) return;
    check(quick->key == rows->key);
    check(quick->rows.size() == rows->rows->size());
    for (std::size_t i = 0; i < quick->rows.size(); ++i) {
        auto& q = quick->rows[i];
        auto& r = (*rows->rows)[i];
        check(Json::parse(q.bytes) == r);
        auto content = r.is_object() ? r.find("content") : r.end();
        bool has_content = r.is_object() && content != r.end() && content->is_string();
        check(q.has_content == has_content);
        if (has_content) check(mcp::decoded_text(q.content) == content->get<std::string>());
        auto ts = mcp::row_timestamp(r);
        check(q.has_timestamp == ts.has_value());
        if (ts) check(mcp::decoded_text(q.timestamp) == *ts);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    compare_roads(bytes);

    static const mcp::McpContext context {
        .dirs = {.copy_root = "/nonexistent/quendry-fuzz", .config_dir = "/nonexistent/quendry-fuzz"}};
    std::string line(bytes);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
    if (line.find('\n') == std::string::npos && g_utf8_validate_len(line.data(), line.size(), nullptr)) {
        auto reply = mcp::mcp_handle_message(context, line, std::chrono::system_clock::now());
        if (reply) check(reply->find('\n') == std::string::npos && !Json::parse(*reply, nullptr, false).is_discarded());
    }
    return 0;
}
