// The MCP tools on a large local copy: search_messages next to `grep -ic`
// over the same file, and a late read_dataset page next to the first one.
// In-process; tool_process_bench compares whole processes.
#include "large_copy.hpp"
#include "localdata/mcp/server.hpp"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace quendry::localdata;

quendry::bench::BenchCopy* fixture = nullptr;
mcp::McpContext context;

std::string call(const std::string& tool, const std::string& arguments)
{
    auto line = R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":")" + tool + R"(","arguments":)"
        + arguments + "}}";
    auto reply = mcp::mcp_handle_message(context, line, std::chrono::system_clock::now());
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
    auto f = quendry::bench::make_bench_copy();
    fixture = &f;
    context.dirs = f.dirs;
    std::printf(
        "generated %d messages, %.1f MB\n", quendry::bench::COPY_MESSAGES, fs::file_size(f.messages_file) / 1e6);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    quendry::bench::remove_bench_copy(f);
}
