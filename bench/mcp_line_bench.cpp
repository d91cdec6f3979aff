// The MCP server fed one very long line, as a careless or hostile agent
// might send it: the process's peak resident memory beyond that of an idle
// server, over the line's length (goal: at most 3), for a few shapes of
// line. Each shape runs in a fresh process reading the line from a file.
//
// Arguments: [--megabytes N] (default 100).
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Shape {
    const char* name;
    std::string head;
    std::string unit; // repeated to fill the line
    std::string tail;
};

// Peak resident kilobytes of one server run over `input`; -1 on failure.
long peak_kib(const fs::path& input, const fs::path& output)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {QUENDRY_BINARY, "--mcp-server", nullptr};
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, QUENDRY_BINARY, &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return usage.ru_maxrss;
}

std::size_t write_line(const fs::path& path, const Shape& shape, std::size_t bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::string block;
    while (block.size() < (1u << 20))
        block += shape.unit;
    std::size_t written = shape.head.size();
    out << shape.head;
    while (written + block.size() < bytes) {
        out << block;
        written += block.size();
    }
    out << shape.tail << '\n';
    return written + shape.tail.size() + 1;
}

} // namespace

int main(int argc, char** argv)
{
    std::size_t megabytes = 100;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--megabytes") == 0) megabytes = std::strtoul(argv[i + 1], nullptr, 10);
    }
    auto dir = fs::temp_directory_path() / ("quendry-mcp-line-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const auto output = dir / "out";
    const auto small = dir / "small";
    std::ofstream(small) << "{\"id\":1,\"method\":\"ping\"}\n";
    const long idle = peak_kib(small, output);
    if (idle < 0) {
        std::fprintf(stderr, "the server did not run\n");
        return 1;
    }
    std::printf("idle server: %ld KiB peak\n", idle);
    const Shape shapes[] = {
        {"numbers as params of ping", R"({"id":1,"method":"ping","params":[)", "1,", "1]}"},
        {"numbers in a member nobody reads", R"({"id":1,"pad":[)", "1,", R"(1],"method":"ping"})"},
        {"numbers as a batch", "[", "1,", "1]"},
        {"one long text", R"({"id":1,"method":"ping","params":{"t":")", "x", "\"}}"},
        {"nested arrays in params", R"({"id":1,"method":"ping","params":)", "[", ""},
    };
    int status = 0;
    for (const auto& shape : shapes) {
        const auto line = dir / "line";
        std::size_t length = write_line(line, shape, megabytes << 20);
        long peak = peak_kib(line, output);
        fs::remove(line);
        if (peak < 0) {
            std::printf("%s: the server failed\n", shape.name);
            status = 1;
            continue;
        }
        double ratio = static_cast<double>(peak - idle) * 1024.0 / static_cast<double>(length);
        std::printf("%s: %zu bytes, peak %ld KiB, peak RSS over line length: %.2f (goal: at most 3)\n", shape.name,
            length, peak, ratio);
    }
    fs::remove_all(dir);
    return status;
}
