// Writing the local copy next to `unzip -q` of the same archive, each side
// in a process of its own so that its peak resident size is its own:
// - archives of 100, 2,500 and 20,000 tiny entries, extracted: the time per
//   entry (goals: the same at every count, within 1.5x unzip);
// - a whole copy (extraction, profile, manifest and row indexes) of a 100 MB
//   and a 1 GB export: the time (goal: within 1.2x unzip) and the peak
//   memory (goal: under 32 MiB at both sizes).
// The peaks include the few MiB of the small process each side is started
// from (about the size of this program at its start).
// The archives are generated into a temporary folder and removed at the end.
// QUENDRY_EXTRACT_BENCH_BYTES replaces the 1 GB of the larger export.
#include "localdata/export/copy/extract.hpp"
#include "localdata/export/copy/layout.hpp"
#include "localdata/export/copy/plan.hpp"
#include "localdata/mcp/tools/row_index.hpp"
#include "storage/atomic_writer.hpp"

#include "ratio.hpp"
#include "support/export_archive.hpp"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace copy = quendry::localdata::export_::copy;

constexpr int TINY_COUNTS[] = {100, 2500, 20000};
constexpr int EXPORT_MB[] = {100, 1000};

fs::path base;
std::string self_path;
std::uint64_t large_bytes = 1'000'000'000;

struct ChildRun {
    double seconds = 0;
    long peak_kib = 0;
    bool ok = false;
};

// Runs a program and times it. A process's peak size counts that of the
// process it was started from, up to its exec; so the program is started
// from a fresh, small process of this bench (measure_main) rather than
// from this one, which holds the generated archives' traces.
ChildRun spawn(std::vector<std::string> argv)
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

ChildRun run_child(std::vector<std::string> argv)
{
    auto report = base / "measured";
    argv.insert(argv.begin(), {self_path, "--measure", report.string()});
    if (!spawn(argv).ok) return {};
    ChildRun run;
    std::FILE* in = std::fopen(report.c_str(), "r");
    if (!in) return {};
    int ok = 0;
    run.ok = std::fscanf(in, "%lf %ld %d", &run.seconds, &run.peak_kib, &ok) == 3 && ok;
    std::fclose(in);
    return run;
}

int measure_main(int argc, char** argv)
{
    auto run = spawn(std::vector<std::string>(argv + 3, argv + argc));
    std::FILE* out = std::fopen(argv[2], "w");
    if (!out) return 1;
    std::fprintf(out, "%.6f %ld %d\n", run.seconds, run.peak_kib, run.ok ? 1 : 0);
    return std::fclose(out) == 0 ? 0 : 1;
}

// Average seconds and peak MiB of each side, by benchmark name.
struct Figures {
    double seconds = 0;
    double peak_mib = 0;
};
std::map<std::string, Figures> figures;

// Each archive once, made the first time a benchmark asks for it.
const fs::path& tiny_archive(int entries)
{
    static std::map<int, fs::path> made;
    auto& path = made[entries];
    if (path.empty()) {
        path = base / ("tiny-" + std::to_string(entries) + ".zip");
        std::vector<quendry::test::ArchiveEntry> list;
        for (int i = 0; i < entries; ++i) {
            list.push_back({"d" + std::to_string(i) + ".json",
                R"({"kind":"health","rows":[{"t":"2026-03-01","v":)" + std::to_string(i % 200) + "}]}"});
        }
        quendry::test::write_archive(path, list);
    }
    return path;
}

const fs::path& export_archive(int mb)
{
    static std::map<int, fs::path> made;
    auto& path = made[mb];
    if (path.empty()) {
        path = base / ("export-" + std::to_string(mb) + ".zip");
        std::uint64_t bytes = mb == EXPORT_MB[1] ? large_bytes : std::uint64_t(mb) * 1'000'000;
        quendry::test::write_generated_archive(path, bytes, 8, true);
    }
    return path;
}

// `key` names the figures this side leaves for the summary.
void measure(benchmark::State& state, const std::string& key, const std::vector<std::string>& argv, const fs::path& out)
{
    long peak = 0;
    double total = 0;
    for (auto _ : state) {
        fs::remove_all(out);
        fs::create_directories(out);
        auto run = run_child(argv);
        if (!run.ok) {
            state.SkipWithError("the child failed");
            return;
        }
        state.SetIterationTime(run.seconds);
        total += run.seconds;
        peak = std::max(peak, run.peak_kib);
    }
    fs::remove_all(out);
    auto& f = figures[key];
    f.seconds = total / static_cast<double>(state.iterations());
    f.peak_mib = static_cast<double>(peak) / 1024.0;
    state.counters["peak_MiB"] = f.peak_mib;
}

std::vector<std::string> unzip_argv(const fs::path& archive, const fs::path& out)
{
    return {UNZIP_PROGRAM, "-q", "-o", archive.string(), "-d", out.string()};
}

std::string tiny_key(const char* side, std::int64_t entries)
{
    return std::string(side) + "/tiny/" + std::to_string(entries);
}

void per_entry(benchmark::State& state, const std::string& key)
{
    state.counters["us_per_entry"] = figures[key].seconds / static_cast<double>(state.range(0)) * 1e6;
}

void BM_TinyOurs(benchmark::State& state)
{
    auto archive = tiny_archive(static_cast<int>(state.range(0)));
    auto out = base / "ours";
    auto key = tiny_key("ours", state.range(0));
    measure(state, key, {self_path, "--extract-child", archive.string(), out.string()}, out);
    per_entry(state, key);
}

void BM_TinyUnzip(benchmark::State& state)
{
    auto archive = tiny_archive(static_cast<int>(state.range(0)));
    auto out = base / "unzip";
    auto key = tiny_key("unzip", state.range(0));
    measure(state, key, unzip_argv(archive, out), out);
    per_entry(state, key);
}

void BM_CopyOurs(benchmark::State& state)
{
    auto archive = export_archive(static_cast<int>(state.range(0)));
    auto out = base / "ours";
    measure(state, "ours/copy/" + std::to_string(state.range(0)),
        {self_path, "--copy-child", archive.string(), out.string()}, out);
}

void BM_CopyUnzip(benchmark::State& state)
{
    auto archive = export_archive(static_cast<int>(state.range(0)));
    auto out = base / "unzip";
    measure(state, "unzip/copy/" + std::to_string(state.range(0)), unzip_argv(archive, out), out);
}

BENCHMARK(BM_TinyOurs)->Arg(100)->Arg(2500)->Arg(20000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TinyUnzip)->Arg(100)->Arg(2500)->Arg(20000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyOurs)->Arg(100)->Arg(1000)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyUnzip)->Arg(100)->Arg(1000)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

// The extraction as a generation write runs it, with its one sweep and
// its one flush.
int extract_child(const char* archive, const fs::path& out)
{
    auto owned = quendry::storage::OwnedFolder::open(out);
    if (!owned) return 1;
    auto result = copy::extract_archive(archive, out, "bench");
    quendry::storage::sweep_stale_temporaries(out);
    if (!owned->flush()) return 1;
    return result && !result->datasets.empty() ? 0 : 1;
}

// A whole refresh's write into a copy root of its own, which must end with
// an index beside every dataset.
int copy_child(const char* archive, const fs::path& out)
{
    ::setenv("HOME", out.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (out / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (out / "config").c_str(), 1);
    auto dirs = copy::local_dirs_from_env();
    auto written = copy::write_generation({.place = *copy::copy_location(dirs.copy_root, std::nullopt),
        .namespace_ = "0123456789abcdef01234567",
        .archive = archive,
        .profile = "{}",
        .app_version = "bench",
        .synced_at = "bench",
        .config_dir = dirs.config_dir});
    if (!written || written->files == 0) return 1;
    auto generation = dirs.copy_root / written->generation;
    for (std::uint64_t i = 0; i < written->files; ++i) {
        if (!fs::exists(generation / quendry::localdata::mcp::row_index_name("dataset-" + std::to_string(i) + ".json")))
            return 2;
    }
    return 0;
}

void print_summary()
{
    auto per_entry_seconds = [](int count) { return figures[tiny_key("ours", count)].seconds / count; };
    const int first = TINY_COUNTS[0];
    for (int count : TINY_COUNTS) {
        if (per_entry_seconds(first) > 0 && per_entry_seconds(count) > 0) {
            std::printf("our per-entry time at %d entries / at %d (goal: about 1): %.2f\n", count, first,
                per_entry_seconds(count) / per_entry_seconds(first));
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 3 && std::strcmp(argv[1], "--measure") == 0) return measure_main(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--extract-child") == 0) return extract_child(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "--copy-child") == 0) return copy_child(argv[2], argv[3]);
    self_path = fs::canonical("/proc/self/exe").string();
    if (const char* size = std::getenv("QUENDRY_EXTRACT_BENCH_BYTES")) large_bytes = std::strtoull(size, nullptr, 10);

    char pattern[] = "/tmp/quendry-extract-bench.XXXXXX";
    base = ::mkdtemp(pattern);

    std::vector<quendry::bench::Ratio> ratios;
    for (int count : TINY_COUNTS) {
        auto arg = std::to_string(count);
        ratios.push_back({.numerator = "BM_TinyOurs/" + arg, .denominator = "BM_TinyUnzip/" + arg, .label = [arg] {
                              return "extraction of " + arg + " tiny entries, ours / unzip (goal <= 1.5)";
                          }});
    }
    for (int mb : EXPORT_MB) {
        auto arg = std::to_string(mb);
        ratios.push_back({.numerator = "BM_CopyOurs/" + arg, .denominator = "BM_CopyUnzip/" + arg, .label = [arg] {
                              return "whole copy of a " + arg + " MB export, ours / unzip (goal <= 1.2)";
                          }});
    }
    int status = quendry::bench::run_with_ratios(argc, argv, std::move(ratios));
    print_summary();
    fs::remove_all(base);
    return status;
}
