/*
 * Tests the crash recorder. Once install_panic_hook is set, a stop through core::fatal or an
 * uncaught exception writes an incident to crash.json in the state directory. write_crash_file and
 * take_crash_file store and consume that record. Crashing tests run in a forked child, so the
 * parent survives and then reads the file. The child must die by SIGABRT, and the file must have
 * mode 0600. The other tests call write and take directly to check link refusal, replacement,
 * discarding of damaged records and tightening of permissions.
 */
#include "resident/report/crash.hpp"

#include "core/fatal.hpp"
#include "core/thread_name.hpp"
#include "support/temp_env.hpp"

#include <glib.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <format>
#include <thread>

using namespace quendry;
using quendry::test::read_file;
using quendry::test::write_file;

namespace {

class CrashTest : public quendry::test::IsolatedTest {
protected:
    // The directory handed to the recorder. crash.json lives directly inside it.
    std::filesystem::path state = env.state_home() / "quendry";

    // Runs `body` in a child process with the crash recorder installed and
    // returns the recorded incident. The child must stop.
    nlohmann::json crash_in_child(const std::function<void()>& body)
    {
        // Only the child runs body. _exit(0) is reached only if body returns, and then the SIGABRT
        // expectation below fails.
        pid_t pid = fork();
        if (pid == 0) {
            // Keep the default hook's message off the test output.
            core::set_stop_hook([](const core::StopInfo&) { });
            // All three hooks are installed before body runs, so the crash goes through the
            // recorder.
            core::install_terminate_handler();
            resident::report::install_panic_hook(state);
            body();
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << "the child must abort";
        auto path = state / "crash.json";
        struct stat st {};
        // lstat checks the path's own entry, so the mode is that of crash.json itself.
        EXPECT_EQ(lstat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        // With exceptions off, unreadable JSON becomes a discarded value instead of throwing, so
        // callers' is_object or field checks fail cleanly.
        return nlohmann::json::parse(read_file(path), nullptr, false);
    }
};

} // namespace

TEST_F(CrashTest, FatalOnTheMainThreadRecordsMain)
{
    int line = 0;
    auto record = crash_in_child([&] {
        line = __LINE__ + 1;
        core::fatal("provisioning worker thread must spawn");
    });
    ASSERT_TRUE(record.is_object());
    EXPECT_EQ(record["platform"], "linux");
    EXPECT_EQ(record["kind"], "crash");
    EXPECT_EQ(record["source"], "main");
    EXPECT_EQ(record["version"], "0.3.0");
    auto detail = record["detail"].get<std::string>();
    // detail is "panic: " plus the message, then a newline and "  at " with the source location,
    // which must name this file.
    EXPECT_TRUE(detail.starts_with("panic: provisioning worker thread must spawn\n  at ")) << detail;
    EXPECT_NE(detail.find("crash_test.cpp:"), std::string::npos) << detail;
    // Keys in declaration order, compact.
    auto raw = read_file(state / "crash.json");
    // Checking the raw bytes pins down both the key order and the absence of spaces or a trailing
    // newline, which the parsed JSON cannot show.
    EXPECT_TRUE(raw.starts_with(R"({"platform":"linux","kind":"crash","source":"main","detail":")")) << raw;
    EXPECT_NE(raw.back(), '\n');
}

TEST_F(CrashTest, SourceIsTheStoppingThreadsName)
{
    struct Case {
        const char* name; // null: a thread nobody named
        const char* expected;
    };
    // source is the name of the thread that stopped. A thread never named is recorded as
    // "unnamed".
    for (auto c : {Case {"self-update", "self-update"}, Case {"quendry-provisioning", "quendry-provisioning"},
             Case {nullptr, "unnamed"}}) {
        auto record = crash_in_child([&] {
            std::thread([&] {
                if (c.name) core::set_thread_name(c.name);
                core::fatal("stop");
            }).join();
        });
        EXPECT_EQ(record["source"], c.expected);
    }
}

TEST_F(CrashTest, DetailIsCutToFourThousandCharacters)
{
    std::string message;
    // 10000 two-byte characters make 20000 bytes. The cut keeps 4000 UTF-8 characters, "panic: "
    // included, so no é is split.
    for (int i = 0; i < 10000; ++i)
        message += "\xc3\xa9"; // é, two bytes each
    auto record = crash_in_child([&] { core::fatal(message); });
    auto detail = record["detail"].get<std::string>();
    EXPECT_EQ(g_utf8_strlen(detail.c_str(), -1), 4000);
    EXPECT_TRUE(detail.starts_with("panic: \xc3\xa9"));
}

TEST_F(CrashTest, UncaughtExceptionsAreRecorded)
{
    // On a thread of its own, so the test framework cannot catch it.
    auto with_text = crash_in_child([] { std::thread([] { throw std::runtime_error("state went wrong"); }).join(); });
    EXPECT_EQ(with_text["detail"], "panic: state went wrong");
    // A thrown value that is not an exception with a message is recorded as "(no message)".
    auto without_text = crash_in_child([] { std::thread([] { throw 42; }).join(); });
    EXPECT_EQ(without_text["detail"], "panic: (no message)");
}

TEST_F(CrashTest, ASecondCrashReplacesTheFirst)
{
    crash_in_child([] { core::fatal("first"); });
    auto second = crash_in_child([] { core::fatal("second"); });
    // The second child's record is what the file holds.
    EXPECT_TRUE(second["detail"].get<std::string>().starts_with("panic: second"));
}

TEST_F(CrashTest, NeverWritesThroughALink)
{
    std::filesystem::create_directories(state);
    auto elsewhere = env.root() / "elsewhere";
    write_file(elsewhere, "precious");
    // crash.json is a link to another file. The write must fail and leave that file's content
    // alone.
    std::filesystem::create_symlink(elsewhere, state / "crash.json");
    auto written = resident::report::write_crash_file(
        state, resident::report::IncidentBody {"linux", "crash", "main", "x", "0.3.0"});
    EXPECT_FALSE(written);
    EXPECT_EQ(read_file(elsewhere), "precious");
}

TEST_F(CrashTest, TakeReadsAndRemovesTheRecord)
{
    resident::report::IncidentBody body {"linux", "crash", "self-update", "panic: x", "0.3.0"};
    ASSERT_TRUE(resident::report::write_crash_file(state, body));
    // A record taken back equals the one written. Taking it deletes the file, so a second take
    // finds nothing.
    EXPECT_EQ(resident::report::take_crash_file(state), body);
    EXPECT_FALSE(std::filesystem::exists(state / "crash.json"));
    EXPECT_EQ(resident::report::take_crash_file(state), std::nullopt);
}

TEST_F(CrashTest, DamagedRecordIsDiscarded)
{
    std::filesystem::create_directories(state);
    // Missing fields, text that is not JSON, and a number where detail should be text are each
    // discarded, and the file is removed.
    for (const char* damaged :
        {"{}", "not json", R"({"platform":"linux","kind":"crash","source":"main","detail":1,"version":"0.3.0"})"}) {
        write_file(state / "crash.json", damaged);
        EXPECT_EQ(resident::report::take_crash_file(state), std::nullopt) << damaged;
        EXPECT_FALSE(std::filesystem::exists(state / "crash.json")) << damaged;
    }
}

// A crash.json left by an older run, or made by hand, at a mode others may
// read: the next record brings it back to the owner alone.
TEST_F(CrashTest, AnExistingRecordIsMadePrivate)
{
    std::filesystem::create_directories(state);
    auto path = state / "crash.json";
    // Whatever the earlier mode, writing replaces the content and leaves the file at 0600.
    for (mode_t mode : {0644, 0666, 0604, 0660}) {
        SCOPED_TRACE(std::format("{:o}", mode));
        write_file(path, "older record");
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        ASSERT_TRUE(resident::report::write_crash_file(
            state, resident::report::IncidentBody {"linux", "crash", "main", "x", "0.3.0"}));
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_TRUE(read_file(path).starts_with(R"({"platform":"linux")"));
    }
}
