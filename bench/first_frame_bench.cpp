// Time from process start to the first painted frame of the main window,
// next to a minimal libadwaita window program started the same way; the
// ratio is what to watch.
#include "ratio.hpp"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <map>
#include <string>

extern char** environ;

namespace {

void spawn_and_wait(const char* arg)
{
    char* argv[] = {const_cast<char*>(FIRST_FRAME_WINDOW), const_cast<char*>(arg), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, FIRST_FRAME_WINDOW, nullptr, nullptr, argv, environ) == 0) waitpid(pid, nullptr, 0);
}

void BM_MainWindowFirstFrame(benchmark::State& state)
{
    for (auto _ : state)
        spawn_and_wait(nullptr);
}

void BM_MinimalWindowFirstFrame(benchmark::State& state)
{
    for (auto _ : state)
        spawn_and_wait("--minimal");
}

BENCHMARK(BM_MainWindowFirstFrame)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_MinimalWindowFirstFrame)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    return quendry::bench::run_with_ratio(argc, argv,
        {"BM_MainWindowFirstFrame", "BM_MinimalWindowFirstFrame",
            [] { return std::string("main window / minimal window first-frame ratio"); }});
}
