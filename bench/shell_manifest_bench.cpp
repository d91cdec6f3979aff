// How much a `quendry --shell-manifest` start costs next to starting a
// program that does nothing: the ratio shows whether the manifest mode stays
// clear of toolkit start-up.
#include "ratio.hpp"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>

extern char** environ;

namespace {

void spawn_and_wait(const char* path, const char* arg)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>(path), const_cast<char*>(arg), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, path, &actions, nullptr, argv, environ) == 0) waitpid(pid, nullptr, 0);
    posix_spawn_file_actions_destroy(&actions);
}

void BM_ShellManifest(benchmark::State& state)
{
    for (auto _ : state)
        spawn_and_wait(QUENDRY_BINARY, "--shell-manifest");
}

void BM_True(benchmark::State& state)
{
    for (auto _ : state)
        spawn_and_wait("/bin/true", nullptr);
}

BENCHMARK(BM_ShellManifest)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_True)->UseRealTime()->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    return quendry::bench::run_with_ratio(argc, argv,
        {"BM_ShellManifest", "BM_True", [] { return std::string("shell-manifest / true wall-time ratio"); }});
}
