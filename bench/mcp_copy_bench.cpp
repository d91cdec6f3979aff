// The MCP tools on a large local copy: search_messages next to `grep -ic`
// over the same file, and a late read_dataset page next to the first one.
// The copy (500,000 messages, one per line so grep counts messages) is
// generated into a temporary folder at start and removed at the end.
#include "localdata/export/copy/records.hpp"
#include "localdata/mcp/server.hpp"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace quendry::localdata;

constexpr int MESSAGES = 500000;
const std::string NS = "0123456789abcdef01234567";
const std::string GENERATION = NS + "-00112233445566ff";

struct Fixture {
    fs::path base;
    mcp::McpContext context;
    fs::path messages_file;
};

Fixture* fixture = nullptr;

void write_private(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
    fs::permissions(path, fs::perms(0600));
}

Fixture make_fixture()
{
    Fixture f;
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
    for (int i = 0; i < MESSAGES; ++i) {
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

    export_::copy::Manifest manifest {.schemaVersion = 1,
        .namespace_ = GENERATION,
        .appVersion = "1.9.26",
        .syncedAt = "2026-12-01T00:00:00Z",
        .datasets = {{.name = "messages",
            .file = "messages.json",
            .rows = std::nullopt,
            .bytes = text.size(),
            .syncedAt = "2026-12-01T00:00:00Z"}},
        .profile = std::nullopt};
    write_private(gen / "manifest.json", export_::copy::serialize_manifest(manifest));
    write_private(root / "current.json",
        export_::copy::serialize_current({.schemaVersion = 1, .namespace_ = GENERATION, .updatedAt = "x"}));
    write_private(config / "local-data.json", "{\"" + NS + "\":{\"mcp_enabled\":true}}");
    f.context.dirs = {.copy_root = root, .config_dir = config};
    return f;
}

std::string call(const std::string& tool, const std::string& arguments)
{
    auto line = R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":")" + tool + R"(","arguments":)"
        + arguments + "}}";
    auto reply = mcp::mcp_handle_message(fixture->context, line, std::chrono::system_clock::now());
    if (!reply || reply->find("\"isError\":false") == std::string::npos) {
        std::fprintf(stderr, "unexpected reply: %.300s\n", reply ? reply->c_str() : "(none)");
        std::abort();
    }
    return *reply;
}

void BM_SearchMessages(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(call("search_messages", R"({"query":"needle","limit":20})"));
}

void BM_GrepIc(benchmark::State& state)
{
    std::string file = fixture->messages_file.string();
    // Not /dev/null: grep notices it and stops at the first match.
    std::string count_file = (fixture->base / "grep-count").string();
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, count_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        char* argv[]
            = {const_cast<char*>("grep"), const_cast<char*>("-ic"), const_cast<char*>("needle"), file.data(), nullptr};
        pid_t pid = 0;
        int status = -1;
        if (posix_spawnp(&pid, "grep", &actions, nullptr, argv, environ) == 0) waitpid(pid, &status, 0);
        posix_spawn_file_actions_destroy(&actions);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "grep -ic failed (status %d)\n", status);
            std::abort();
        }
    }
}

void BM_ReadDatasetFirstPage(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(call("read_dataset", R"({"name":"messages","limit":1000})"));
}

void BM_ReadDatasetLatePage(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(call("read_dataset", R"({"name":"messages","offset":499000,"limit":1000})"));
    }
}

BENCHMARK(BM_GrepIc)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchMessages)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDatasetFirstPage)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDatasetLatePage)->UseRealTime()->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (auto& run : runs)
            times_[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        ratio("search_messages / grep -ic", "BM_SearchMessages", "BM_GrepIc");
        ratio("read_dataset late page / first page", "BM_ReadDatasetLatePage", "BM_ReadDatasetFirstPage");
        ratio("read_dataset late page / grep -ic", "BM_ReadDatasetLatePage", "BM_GrepIc");
    }

private:
    void ratio(const char* label, const char* a, const char* b)
    {
        auto x = times_.find(a);
        auto y = times_.find(b);
        if (x != times_.end() && y != times_.end() && y->second > 0) {
            std::printf("%s wall-time ratio: %.2f\n", label, x->second / y->second);
        }
    }
    std::map<std::string, double> times_;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Fixture f = make_fixture();
    fixture = &f;
    std::printf("generated %d messages, %.1f MB\n", MESSAGES, fs::file_size(f.messages_file) / 1e6);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(f.base, ec);
}
