// The two tool modes as an agent meets them: whole processes, each next to
// a reference process doing the same job, run in turn round after round so
// a busy machine slows both alike.
//   `quendry --shell-manifest`                      against /bin/true
//   `quendry --mcp-server` (initialize, tools/list) against cat of the same input
//   search_messages over 500,000 messages           against grep -ic
//   read_dataset, the last 1,000 rows               against tail -n 1000
// For each side: the median wall time, its 10th to 90th percentile, and the
// largest peak resident memory of any run; for each pair: the ratio of the
// medians and the 10th to 90th percentile of the per-round ratios.
//
// Arguments: [--rounds N] [--before PATH] [--only TEXT]. With --before, an
// older quendry runs as a third side in the same rounds, for figures before
// and after; --only runs just the measures whose name holds TEXT.
//
// Each quendry runs from a copy, as installing it would leave it. A program
// is mapped from the page cache, and a linker's output sits there in the
// small pieces it was written in, where a copied file is held in large
// ones: the same bytes start measurably slower straight from the build.
#include "large_copy.hpp"
#include "process_rounds.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Side {
    std::string label;
    std::vector<std::string> argv;
};

using Sample = quendry::bench::ProcessSample;

struct Measure {
    std::string name;
    std::vector<Side> sides; // the last one is the reference
    fs::path input; // standard input of every side; /dev/null when empty
    int expected_status = 0;
};

std::vector<std::string> child_env;

Sample run_once(const Side& side, const fs::path& input, const fs::path& output, int expected_status)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.empty() ? "/dev/null" : input.c_str(), O_RDONLY, 0);
    // A file, not /dev/null: grep notices /dev/null and stops at the first match.
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (auto& a : side.argv)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : child_env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
        std::fprintf(stderr, "could not start %s\n", argv[0]);
        std::exit(1);
    }
    int status = 0;
    rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != expected_status) {
        std::fprintf(stderr, "%s ended with status %d\n", side.label.c_str(), status);
        std::exit(1);
    }
    return {std::chrono::duration<double, std::milli>(end - start).count(), usage.ru_maxrss};
}

void run_measure(const Measure& m, int rounds, const fs::path& scratch)
{
    std::vector<std::string> labels;
    for (const auto& side : m.sides)
        labels.push_back(side.label);
    auto output = scratch / "out";
    quendry::bench::run_rounds(m.name, labels, rounds,
        [&](std::size_t s) { return run_once(m.sides[s], m.input, output, m.expected_status); });
}

fs::path write_input(const fs::path& dir, const char* name, const std::string& text)
{
    auto path = dir / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::string call_line(const std::string& tool, const std::string& arguments)
{
    return R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":")" + tool + R"(","arguments":)"
        + arguments + "}}\n";
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 30;
    std::optional<std::string> before;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--before" && i + 1 < argc) {
            before = argv[++i];
        } else if (arg == "--only" && i + 1 < argc) {
            only = argv[++i];
        }
    }

    // The copy is written by a child: a spawned process's peak memory
    // starts from its parent's peak, which must stay small to mean anything.
    int channel[2];
    if (::pipe(channel) != 0) return 1;
    pid_t writer = ::fork();
    if (writer == 0) {
        auto made = quendry::bench::make_bench_copy();
        auto base = made.base.string();
        auto ignored = ::write(channel[1], base.data(), base.size());
        (void)ignored;
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string base;
    char chunk[512];
    for (std::ptrdiff_t n; (n = ::read(channel[0], chunk, sizeof chunk)) > 0;)
        base.append(chunk, static_cast<std::size_t>(n));
    ::close(channel[0]);
    ::waitpid(writer, nullptr, 0);
    auto copy = quendry::bench::bench_copy_at(base);
    std::printf("generated %d messages, %.1f MB\n", quendry::bench::COPY_MESSAGES,
        static_cast<double>(fs::file_size(copy.messages_file)) / 1e6);
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        if (!entry.starts_with("XDG_DATA_HOME=") && !entry.starts_with("XDG_CONFIG_HOME=")) child_env.push_back(entry);
    }
    child_env.push_back("XDG_DATA_HOME=" + (copy.base / "data").string());
    child_env.push_back("XDG_CONFIG_HOME=" + (copy.base / "config").string());

    auto init = std::string(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":)"
                            R"("2025-06-18","capabilities":{},"clientInfo":{"name":"bench","version":"1"}}})")
        + "\n" + R"({"jsonrpc":"2.0","method":"notifications/initialized"})" + "\n";
    auto handshake
        = write_input(copy.base, "handshake", init + R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})" + "\n");
    auto search
        = write_input(copy.base, "search", init + call_line("search_messages", R"({"query":"needle","limit":20})"));
    auto late = write_input(
        copy.base, "late", init + call_line("read_dataset", R"({"name":"messages","offset":499000,"limit":1000})"));

    auto installed = [&](const fs::path& binary, const char* name) {
        auto to = copy.base / name;
        fs::copy_file(binary, to, fs::copy_options::overwrite_existing);
        return to.string();
    };
    const auto quendry = installed(QUENDRY_BINARY, "quendry");
    if (before) before = installed(*before, "quendry-before");
    auto sides = [&](std::vector<std::string> args, Side reference) {
        std::vector<Side> out;
        std::vector<std::string> ours = {quendry};
        ours.insert(ours.end(), args.begin(), args.end());
        out.push_back({"quendry", ours});
        if (before) {
            std::vector<std::string> old = {*before};
            old.insert(old.end(), args.begin(), args.end());
            out.push_back({"quendry before", old});
        }
        out.push_back(std::move(reference));
        return out;
    };
    auto file = copy.messages_file.string();
    const Measure measures[] = {
        {"shell manifest", sides({"--shell-manifest"}, {"/bin/true", {"/bin/true"}}), {}},
        {"MCP initialize and tools/list", sides({"--mcp-server"}, {"cat", {"cat"}}), handshake},
        {"search_messages over the copy", sides({"--mcp-server"}, {"grep -ic", {"grep", "-ic", "needle", file}}),
            search},
        {"read_dataset, last 1,000 rows", sides({"--mcp-server"}, {"tail -n 1000", {"tail", "-n", "1000", file}}),
            late},
    };
    for (auto& m : measures) {
        if (m.name.find(only) == std::string::npos) continue;
        bool slow = m.input == search || m.input == late;
        run_measure(m, slow ? std::max(5, rounds / 2) : rounds, copy.base);
    }
    quendry::bench::remove_bench_copy(copy);
}
