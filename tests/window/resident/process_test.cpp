// The real program in the test's session: its tray item registers with a
// watcher of the test's own, "Quit" in the tray ends it, and closing the
// window ends it exactly when background running is off.
#include "storage/desktop.hpp"
#include "support/close_request.hpp"
#include "support/patience.hpp"
#include "support/process.hpp"
#include "support/temp_env.hpp"
#include "tray_watcher.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

using namespace quendry;
using namespace std::chrono_literals;

namespace {

// Runs the real program as a child process, with its desktop prefs saved beforehand. It keeps the
// pid unreaped so the test can read its exit status, and uses a tray watcher of its own to learn
// the tray item's bus name.
class ResidentProcessTest : public test::IsolatedTest {
protected:
    void TearDown() override
    {
        // A child still running at the end is killed and reaped so that no program outlives the
        // test; a child that exited() already reaped is left alone.
        if (pid_ > 0 && !exited()) kill(pid_, SIGKILL), waitpid(pid_, nullptr, 0);
        if (bus_) g_object_unref(bus_);
    }

    void launch(const storage::DesktopPrefs& prefs)
    {
        // The prefs must be on disk before the spawn because the program reads them at start.
        ASSERT_TRUE(storage::save_desktop_prefs(prefs));
        auto binary = test::quendry_binary();
        const char* argv[] = {binary.c_str(), nullptr};
        // G_SPAWN_DO_NOT_REAP_CHILD leaves reaping to waitpid in exited(); without it GLib would
        // reap the child and the exit status would be lost.
        ASSERT_TRUE(g_spawn_async(
            nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid_, nullptr));
        bus_ = test::tray_client_bus();
        // The wait also stops if the program dies early, and the next assertion turns that into a
        // failure instead of a full 60-second wait.
        ASSERT_TRUE(test::wait_until([&] { return !watcher_.items().empty() || exited(); }, 60s, false))
            << "the tray item never registered";
        ASSERT_FALSE(exited());
        item_ = watcher_.items().front();
    }

    bool exited()
    {
        // The status is cached because a pid can be reaped only once; a second waitpid would fail
        // and the program would look like it was still running.
        if (status_) return true;
        int status = 0;
        // With WNOHANG, waitpid returns 0 while the child runs, so anything other than pid_ means
        // it has not ended.
        if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
        status_ = status;
        return true;
    }
    bool ends()
    {
        return test::wait_until([&] { return exited(); }, 30s, false);
    }

    // The program's window, found by its process id.
    std::string window_id()
    {
        std::string out;
        test::wait_until(
            [&] {
                gchar* text = nullptr;
                auto command = "xdotool search --onlyvisible --pid " + std::to_string(pid_);
                g_spawn_command_line_sync(command.c_str(), &text, nullptr, nullptr, nullptr);
                out = text ? text : "";
                g_free(text);
                return !out.empty();
            },
            30s, false);
        // xdotool prints one window id per line; only the first is kept, and with no newline npos
        // keeps the whole string, which is empty if nothing was found within 30 seconds.
        return out.substr(0, out.find('\n'));
    }
    bool window_visible(const std::string& id)
    {
        auto command = "xdotool search --onlyvisible --pid " + std::to_string(pid_);
        gchar* text = nullptr;
        g_spawn_command_line_sync(command.c_str(), &text, nullptr, nullptr, nullptr);
        // A plain substring search of the listing: the window counts as visible while its id still
        // appears among the visible windows of this pid.
        bool visible = text && std::string_view(text).find(id) != std::string_view::npos;
        g_free(text);
        return visible;
    }

    test::TrayWatcher watcher_;
    GPid pid_ = 0;
    std::optional<int> status_;
    GDBusConnection* bus_ = nullptr;
    std::string item_;
};

} // namespace

TEST_F(ResidentProcessTest, QuitInTheTrayEndsAHiddenProgram)
{
    // With all three flags set, a close hides the window at once, with no question and no notice.
    launch({.keep_running = true, .background_explained = true, .background_notice_shown = true});
    auto id = window_id();
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(test::ask_to_close(id));
    ASSERT_TRUE(test::wait_until([&] { return !window_visible(id); }, 30s, false));
    // Hidden, the program keeps running with its tray.
    EXPECT_FALSE(exited());
    // The tray item's name still being owned on the bus shows the hidden process is alive.
    EXPECT_TRUE(test::name_has_owner(bus_, item_.c_str()));

    ASSERT_TRUE(test::click_entry(bus_, item_, "Quit"));
    ASSERT_TRUE(ends());
    // WIFEXITED rules out death by a signal; status 0 means Quit ended it normally.
    EXPECT_TRUE(WIFEXITED(*status_));
    EXPECT_EQ(WEXITSTATUS(*status_), 0);
}

TEST_F(ResidentProcessTest, ClosingWithBackgroundRunningOffEndsTheProgram)
{
    // With the question already answered and background running off, a close ends the program
    // without asking.
    launch({.keep_running = false, .background_explained = true});
    auto id = window_id();
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(test::ask_to_close(id));
    ASSERT_TRUE(ends());
    EXPECT_TRUE(WIFEXITED(*status_));
    EXPECT_EQ(WEXITSTATUS(*status_), 0);
}
