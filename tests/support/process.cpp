#include "support/process.hpp"

#include <glib.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace quendry::test {

ProcessResult run_process(const std::vector<std::string>& argv, const std::string& input)
{
    std::vector<char*> args;
    for (auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    GPid pid = 0;
    int in_fd = -1, out_fd = -1, err_fd = -1;
    GError* error = nullptr;
    if (!g_spawn_async_with_pipes(nullptr, args.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid,
            &in_fd, &out_fd, &err_fd, &error)) {
        std::string message = error->message;
        g_error_free(error);
        throw std::runtime_error("spawn failed: " + message);
    }
    // Small inputs only: written before reading, closed to signal the end.
    std::size_t off = 0;
    while (off < input.size()) {
        auto n = ::write(in_fd, input.data() + off, input.size() - off);
        if (n <= 0) break;
        off += static_cast<std::size_t>(n);
    }
    ::close(in_fd);

    ProcessResult result;
    auto drain = [](int fd, std::string& into) {
        char buf[4096];
        ssize_t n;
        while ((n = ::read(fd, buf, sizeof buf)) > 0)
            into.append(buf, static_cast<std::size_t>(n));
        ::close(fd);
    };
    drain(out_fd, result.out);
    drain(err_fd, result.err);
    int status = 0;
    ::waitpid(pid, &status, 0);
    g_spawn_close_pid(pid);
    if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.term_signal = WTERMSIG(status);
    return result;
}

std::string quendry_binary()
{
    const char* path = std::getenv("QUENDRY_BINARY");
    if (!path) throw std::runtime_error("QUENDRY_BINARY is not set");
    return path;
}

std::string program(const char* name)
{
    std::unique_ptr<char, decltype(&g_free)> path(g_find_program_in_path(name), g_free);
    return path ? path.get() : name;
}

std::vector<std::string> shell_words(const std::string& line)
{
    char** argv = nullptr;
    if (!g_shell_parse_argv(line.c_str(), nullptr, &argv, nullptr)) return {};
    std::vector<std::string> out;
    for (char** a = argv; *a; ++a)
        out.emplace_back(*a);
    g_strfreev(argv);
    return out;
}

std::string toml_as_json(const std::string& text)
{
    auto result = run_process(
        {program("python3"), "-c", "import sys, tomllib, json; print(json.dumps(tomllib.loads(sys.stdin.read())))"},
        text);
    return result.exit_status == 0 ? result.out : std::string();
}

} // namespace quendry::test
