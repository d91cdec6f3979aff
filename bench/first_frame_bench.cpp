// The main window's first frame as a person meets it: the built `quendry`
// command started as a whole process (it runs the window program), against
// a bare libadwaita program of the same shape, in turns round after round.
// Each side is timed from its start to the moment it reports its first
// painted frame on standard output; its exit is not counted.
//
// Arguments: [--rounds N] [--before PATH]. With --before, an older quendry
// runs as a third side in the same rounds, for figures before and after.
#include "process_rounds.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

quendry::bench::ProcessSample first_frame(const std::string& program)
{
    int out[2];
    if (::pipe(out) != 0) std::exit(1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) != 0) {
        std::fprintf(stderr, "could not start %s\n", program.c_str());
        std::exit(1);
    }
    ::close(out[1]);
    std::string said;
    char chunk[64];
    while (!said.contains("first-frame\n")) {
        const auto n = ::read(out[0], chunk, sizeof chunk);
        if (n <= 0) break;
        said.append(chunk, static_cast<std::size_t>(n));
    }
    const auto end = std::chrono::steady_clock::now();
    ::close(out[0]);
    int status = 0;
    rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    posix_spawn_file_actions_destroy(&actions);
    if (!said.contains("first-frame\n")) {
        std::fprintf(stderr, "%s ended (status %d) without painting a frame\n", program.c_str(), status);
        std::exit(1);
    }
    return {std::chrono::duration<double, std::milli>(end - start).count(), usage.ru_maxrss};
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 30;
    std::optional<std::string> before;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--before" && i + 1 < argc) {
            before = argv[++i];
        }
    }
    // Asks the application to say when its window has painted once, and quit.
    ::setenv("QUENDRY_REPORT_FIRST_FRAME", "1", 1);

    std::vector<std::string> programs = {QUENDRY_BINARY};
    std::vector<std::string> labels = {"quendry"};
    if (before) {
        programs.push_back(*before);
        labels.push_back("quendry before");
    }
    programs.push_back(BARE_WINDOW);
    labels.push_back("bare libadwaita window");
    quendry::bench::run_rounds("first painted frame of the main window", labels, rounds,
        [&](std::size_t side) { return first_frame(programs[side]); });
}
