// Extraction of a large export archive next to `unzip` on the same archive:
// the time ratio (goal: within 1.5x) and each side's peak memory (goal for
// ours: under 64 MB whatever the archive's size). Each side runs in its own
// process so its peak resident size is its own. The archive (1 GiB of
// generated datasets unless QUENDRY_EXTRACT_BENCH_BYTES says otherwise) is
// written into a temporary folder at start and removed at the end.
#include "localdata/export/copy/extract.hpp"

#include "ratio.hpp"
#include "support/export_archive.hpp"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Fixture {
    fs::path base;
    fs::path archive;
    std::uint64_t bytes = 0;
};

Fixture* fixture = nullptr;

std::string self_path;

struct ChildRun {
    double seconds = 0;
    long peak_kib = 0;
    bool ok = false;
};

ChildRun run_child(std::vector<std::string> argv)
{
    std::vector<char*> args;
    for (auto& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    ChildRun run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peak_kib = usage.ru_maxrss;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

void measure(benchmark::State& state, const std::vector<std::string>& argv, const fs::path& out)
{
    long peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        fs::create_directories(out);
        state.ResumeTiming();
        auto run = run_child(argv);
        if (!run.ok) {
            state.SkipWithError("the extraction failed");
            return;
        }
        state.SetIterationTime(run.seconds);
        peak = std::max(peak, run.peak_kib);
    }
    fs::remove_all(out);
    state.counters["peak_MiB"] = static_cast<double>(peak) / 1024.0;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture->bytes));
}

void BM_Ours(benchmark::State& state)
{
    auto out = fixture->base / "ours";
    measure(state, {self_path, "--extract-child", fixture->archive.string(), out.string()}, out);
}

void BM_Unzip(benchmark::State& state)
{
    auto out = fixture->base / "unzip";
    measure(state, {UNZIP_PROGRAM, "-q", "-o", fixture->archive.string(), "-d", out.string()}, out);
}

BENCHMARK(BM_Ours)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Unzip)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--extract-child") == 0) {
        auto result = quendry::localdata::export_::copy::extract_archive(argv[2], argv[3], "bench");
        return result && !result->datasets.empty() ? 0 : 1;
    }
    self_path = fs::canonical("/proc/self/exe").string();

    Fixture f;
    char pattern[] = "/tmp/quendry-extract-bench.XXXXXX";
    f.base = ::mkdtemp(pattern);
    f.archive = f.base / "export.zip";
    f.bytes = std::uint64_t {1} << 30;
    if (const char* size = std::getenv("QUENDRY_EXTRACT_BENCH_BYTES")) f.bytes = std::strtoull(size, nullptr, 10);
    quendry::test::write_generated_archive(f.archive, f.bytes, 8);
    std::printf("archive: %.1f MiB compressed, %.1f MiB of datasets\n",
        static_cast<double>(fs::file_size(f.archive)) / 1048576.0, static_cast<double>(f.bytes) / 1048576.0);
    fixture = &f;

    int status = quendry::bench::run_with_ratio(
        argc, argv, {.numerator = "BM_Ours", .denominator = "BM_Unzip", .label = [] {
                         return std::string("extraction time, ours / unzip (goal <= 1.5)");
                     }});
    fs::remove_all(f.base);
    return status;
}
