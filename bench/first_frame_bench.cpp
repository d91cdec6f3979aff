// Time from process start to the first painted frame of the main window,
// next to a minimal libadwaita window program started the same way; the
// ratio is what to watch.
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
    for (auto _ : state) spawn_and_wait(nullptr);
}

void BM_MinimalWindowFirstFrame(benchmark::State& state)
{
    for (auto _ : state) spawn_and_wait("--minimal");
}

BENCHMARK(BM_MainWindowFirstFrame)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_MinimalWindowFirstFrame)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (auto& run : runs) times_[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        auto main = times_.find("BM_MainWindowFirstFrame");
        auto minimal = times_.find("BM_MinimalWindowFirstFrame");
        if (main != times_.end() && minimal != times_.end() && minimal->second > 0) {
            std::printf("main window / minimal window first-frame ratio: %.2f\n", main->second / minimal->second);
        }
    }

private:
    std::map<std::string, double> times_;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}
