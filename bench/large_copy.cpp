#include "large_copy.hpp"

#include "localdata/export/copy/records.hpp"
#include "localdata/mcp/tools/row_index.hpp"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>

namespace quendry::bench {

namespace {

namespace fs = std::filesystem;

const std::string NS = "0123456789abcdef01234567";
const std::string GENERATION = NS + "-00112233445566ff";

void write_private(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
    fs::permissions(path, fs::perms(0600));
}

} // namespace

BenchCopy make_bench_copy()
{
    BenchCopy f;
    char pattern[] = "/tmp/quendry-mcp-bench.XXXXXX";
    f.base = ::mkdtemp(pattern);
    auto root = f.base / "data" / "quendry" / "localdata";
    auto gen = root / GENERATION;
    auto config = f.base / "config" / "quendry";
    fs::create_directories(gen);
    fs::create_directories(config);
    fs::permissions(root, fs::perms(0700));
    fs::permissions(gen, fs::perms(0700));

    static const char* const words[] = {"sleep", "walk", "coffee", "Meeting", "dinner", "run", "Réunion", "budget",
        "weather", "garden", "train", "book", "music", "friend", "doctor", "week"};
    std::mt19937 rng(42);
    std::string text = "{\"messages\":[\n";
    text.reserve(70u * 1024 * 1024);
    for (int i = 0; i < COPY_MESSAGES; ++i) {
        std::string content;
        for (int w = 0; w < 10; ++w) {
            if (w) content += ' ';
            content += words[rng() % 16];
        }
        if (i % 97 == 0) content += " NeedLe";
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "2026-%02d-%02dT%02d:%02d:00Z", 1 + i % 12, 1 + i % 28, i % 24, i % 60);
        text += std::string(i ? ",\n" : "") + R"({"role":")" + (i % 2 ? "assistant" : "user") + R"(","content":")"
            + content + R"(","ts":")" + stamp + "\"}";
    }
    text += "\n]}\n";
    f.messages_file = gen / "messages.json";
    write_private(f.messages_file, text);

    localdata::export_::copy::Manifest manifest {.schemaVersion = 1,
        .namespace_ = GENERATION,
        .appVersion = "1.9.26",
        .syncedAt = "2026-12-01T00:00:00Z",
        .datasets = {{.name = "messages",
            .file = "messages.json",
            .rows = std::nullopt,
            .bytes = text.size(),
            .syncedAt = "2026-12-01T00:00:00Z"}},
        .profile = std::nullopt};
    write_private(gen / "manifest.json", localdata::export_::copy::serialize_manifest(manifest));
    // As the writer of a generation leaves it.
    localdata::mcp::write_row_indexes(gen, {"messages.json"});
    write_private(root / "current.json",
        localdata::export_::copy::serialize_current({.schemaVersion = 1, .namespace_ = GENERATION, .updatedAt = "x"}));
    write_private(config / "local-data.json", "{\"" + NS + "\":{\"mcp_enabled\":true}}");
    return bench_copy_at(f.base);
}

BenchCopy bench_copy_at(const fs::path& base)
{
    auto root = base / "data" / "quendry" / "localdata";
    return {.base = base,
        .dirs = {.copy_root = root, .config_dir = base / "config" / "quendry"},
        .messages_file = root / GENERATION / "messages.json"};
}

void remove_bench_copy(const BenchCopy& copy)
{
    std::error_code ec;
    fs::remove_all(copy.base, ec);
}

} // namespace quendry::bench
