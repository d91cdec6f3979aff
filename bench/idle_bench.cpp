// The application left alone: how much processor time it takes and how often
// its main thread wakes while nobody asks anything of it, beside a bare
// libadwaita window on the same display. Three states, each measured over
// the same span after it has settled:
//   welcome   the first window, nobody signed in;
//   Today     signed in, the window shown on Today with its animal, after
//             its first minute;
//   resident  signed in, the window closed to the background.
// Main-thread wake-ups are the voluntary context switches of the thread
// whose id is the process id; processor time is the whole process's.
//
// Arguments: [--seconds N] (default 60), [--first-minute N] (default 60).
#include "storage/desktop.hpp"
#include "support/close_request.hpp"
#include "support/fake_api.hpp"

#include <glib.h>
#include <libsecret/secret.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Each thread's time on a processor so far, in nanoseconds (schedstat):
// the clock ticks of /proc/<pid>/stat are 10 ms apart, too coarse to tell a
// bare window's minute from nothing.
struct Usage {
    std::map<int, unsigned long long> on_cpu_ns;
    long main_wakeups = 0;
};

std::optional<Usage> usage_of(int pid)
{
    const auto proc = "/proc/" + std::to_string(pid);
    std::ifstream stat(proc + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // A child that ended and waits to be reaped is no longer measured.
    auto close = text.rfind(')');
    if (close == std::string::npos || text.compare(close + 2, 1, "Z") == 0) return std::nullopt;
    Usage usage;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(proc + "/task", error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        unsigned long long ns = 0;
        if (schedstat >> ns) usage.on_cpu_ns[std::stoi(task.path().filename())] = ns;
    }
    if (error) return std::nullopt;

    std::ifstream status(proc + "/task/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("voluntary_ctxt_switches:")) usage.main_wakeups = std::stol(line.substr(24));
    }
    return usage;
}

std::string run(const std::string& command)
{
    gchar* out = nullptr;
    g_spawn_command_line_sync(command.c_str(), &out, nullptr, nullptr, nullptr);
    std::string text = out ? out : "";
    g_free(out);
    return text;
}

// The first visible window of the process, waited for.
std::string window_of(int pid)
{
    auto end = std::chrono::steady_clock::now() + 120s;
    while (std::chrono::steady_clock::now() < end) {
        auto out = run("xdotool search --onlyvisible --pid " + std::to_string(pid));
        if (!out.empty()) return out.substr(0, out.find('\n'));
        std::this_thread::sleep_for(200ms);
    }
    return {};
}

class Program {
public:
    explicit Program(const std::string& binary, const std::vector<std::string>& env = {})
    {
        std::vector<char*> envp;
        gchar** base = g_get_environ();
        for (const auto& e : env)
            base = g_environ_setenv(base, e.substr(0, e.find('=')).c_str(), e.substr(e.find('=') + 1).c_str(), TRUE);
        const char* argv[] = {binary.c_str(), nullptr};
        GPid pid = 0;
        if (!g_spawn_async(
                nullptr, const_cast<char**>(argv), base, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid, nullptr)) {
            std::fprintf(stderr, "could not start %s\n", binary.c_str());
            std::exit(1);
        }
        g_strfreev(base);
        pid_ = pid;
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    ~Program()
    {
        kill(pid_, SIGTERM);
        int status = 0;
        auto end = std::chrono::steady_clock::now() + 10s;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(50ms);
        }
    }
    int pid() const { return pid_; }

private:
    int pid_ = 0;
};

struct Figures {
    std::string state;
    double cpu_ms = 0;
    double wakeups_per_s = 0;
};

// Looked at once a second, so a thread that ends during the span loses at
// most its last second; a thread that starts counts from zero.
Figures measure(const std::string& state, const Program& program, std::chrono::seconds span)
{
    auto first = usage_of(program.pid());
    if (!first) {
        std::fprintf(stderr, "%s: the program ended before it was measured\n", state.c_str());
        std::exit(1);
    }
    auto latest = first->on_cpu_ns;
    long wakeups = 0;
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::min<std::chrono::nanoseconds>(1s, end - std::chrono::steady_clock::now()));
        auto now = usage_of(program.pid());
        if (!now) {
            std::fprintf(stderr, "%s: the program ended while measured\n", state.c_str());
            std::exit(1);
        }
        for (const auto& [tid, ns] : now->on_cpu_ns)
            latest[tid] = ns;
        wakeups = now->main_wakeups - first->main_wakeups;
    }
    double cpu_ms = 0;
    for (const auto& [tid, ns] : latest) {
        auto before = first->on_cpu_ns.find(tid);
        cpu_ms += static_cast<double>(ns - (before == first->on_cpu_ns.end() ? 0 : before->second)) / 1e6;
    }
    return {state, cpu_ms, static_cast<double>(wakeups) / static_cast<double>(span.count())};
}

void store_credential()
{
    SecretSchema schema {};
    schema.name = "health.quendry.Quendry.Bench";
    schema.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
    schema.attributes[0] = {"application", SECRET_SCHEMA_ATTRIBUTE_STRING};
    schema.attributes[1] = {"kind", SECRET_SCHEMA_ATTRIBUTE_STRING};
    GError* error = nullptr;
    if (!secret_password_store_sync(&schema, SECRET_COLLECTION_DEFAULT, "bench",
            "0123456789abcdef0123456789abcdef\ncred-bench-idle", nullptr, &error, "application",
            "health.quendry.Quendry", "kind", "device-credential", nullptr)) {
        std::fprintf(stderr, "could not store the credential: %s\n", error ? error->message : "?");
        std::exit(1);
    }
}

} // namespace

int main(int argc, char** argv)
{
    auto span = 60s;
    auto first_minute = 60s;
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seconds") span = std::chrono::seconds(std::max(1, std::atoi(argv[++i])));
        if (arg == "--first-minute") first_minute = std::chrono::seconds(std::max(0, std::atoi(argv[++i])));
    }
    // Closing the window keeps the program in the background, as a person
    // who chose so once.
    if (!quendry::storage::save_desktop_prefs(
            {.keep_running = true, .background_explained = true, .background_notice_shown = true})) {
        std::fprintf(stderr, "could not save the desktop choices\n");
        return 1;
    }
    quendry::test::FakeApi api;
    api.script("GET", "/device/profile", {.body = quendry::test::api_fixture("profile-complete.json")});
    api.script("GET", "/device/today", {.body = quendry::test::api_fixture("today-full.json")});
    const std::vector<std::string> env = {"QUENDRY_API_BASE_URL=" + api.base_url()};
    constexpr auto settle = 5s;

    std::vector<Figures> figures;
    {
        Program bare(BARE_WINDOW);
        if (window_of(bare.pid()).empty()) return 1;
        std::this_thread::sleep_for(settle);
        figures.push_back(measure("bare libadwaita window", bare, span));
    }
    {
        Program welcome(QUENDRY_BINARY, env);
        if (window_of(welcome.pid()).empty()) return 1;
        std::this_thread::sleep_for(settle);
        figures.push_back(measure("welcome window", welcome, span));
    }
    store_credential();
    {
        Program today(QUENDRY_BINARY, env);
        auto id = window_of(today.pid());
        if (id.empty()) return 1;
        std::this_thread::sleep_for(first_minute);
        figures.push_back(measure("signed in, Today shown", today, span));
        quendry::test::ask_to_close(id);
        auto end = std::chrono::steady_clock::now() + 30s;
        while (!run("xdotool search --onlyvisible --pid " + std::to_string(today.pid())).empty()) {
            if (std::chrono::steady_clock::now() > end) {
                std::fprintf(stderr, "the window did not close to the background\n");
                return 1;
            }
            std::this_thread::sleep_for(200ms);
        }
        std::this_thread::sleep_for(settle);
        figures.push_back(measure("signed in, resident (window closed)", today, span));
    }

    const double bare_ms = figures.front().cpu_ms;
    std::printf("idle for %lld s: processor time and main-thread wake-ups\n", static_cast<long long>(span.count()));
    std::printf("%-38s %12s %10s %14s\n", "state", "processor ms", "x bare", "wake-ups/s");
    for (const auto& f : figures) {
        // Below a millisecond the bare window's time is noise, not a measure.
        if (bare_ms >= 1.0) {
            std::printf("%-38s %12.1f %10.2f %14.2f\n", f.state.c_str(), f.cpu_ms, f.cpu_ms / bare_ms, f.wakeups_per_s);
        } else {
            std::printf("%-38s %12.1f %10s %14.2f\n", f.state.c_str(), f.cpu_ms, "-", f.wakeups_per_s);
        }
    }
    return 0;
}
