/*
 * Tests the launch-at-login entry: its desktop-entry text, writing and removing it in an autostart
 * folder, and choosing the folder and the path to launch. Tests run in an isolated environment
 * whose root, home and config home are temporary. A helper reads the Exec value back the way a
 * launcher would, proving each path survives as exactly one argument. desktop-file-validate then
 * checks each written entry, and paths that no Exec line can hold are refused outright.
 */
#include "page/settings/autostart.hpp"
#include "support/process.hpp"
#include "support/temp_env.hpp"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>

using namespace quendry;
using namespace quendry::page::settings;

namespace {

// Gives each test env, whose root, home, config home and environment variables stay within the
// test.
class Autostart : public test::IsolatedTest { };

// The Exec value as a launcher reads it: the key file's string escapes,
// then the field codes ("%%" is a percent sign), then the quoting.
std::vector<std::string> exec_argv(const std::string& entry)
{
    // Owning the key file and the string frees them on every early return.
    std::unique_ptr<GKeyFile, decltype(&g_key_file_free)> file(g_key_file_new(), g_key_file_free);
    // An entry that cannot be parsed gives an empty list, which never equals the expected one-path
    // list.
    if (!g_key_file_load_from_data(file.get(), entry.data(), entry.size(), G_KEY_FILE_NONE, nullptr)) return {};
    std::unique_ptr<char, decltype(&g_free)> exec(
        g_key_file_get_string(file.get(), "Desktop Entry", "Exec", nullptr), g_free);
    if (!exec) return {};
    std::string expanded;
    // Only "%%" is accepted. Any other field code, such as "%u", or a trailing "%" makes the
    // result empty, so an unescaped percent in a path fails the test.
    for (const char* p = exec.get(); *p; ++p) {
        if (*p == '%') {
            if (p[1] != '%') return {};
            ++p;
        }
        expanded += *p;
    }
    char** argv = nullptr;
    // This applies shell-style quoting without expansion, so "$HOME" and backticks must come
    // through as literal text.
    if (!g_shell_parse_argv(expanded.c_str(), nullptr, &argv, nullptr)) return {};
    std::vector<std::string> out;
    for (char** a = argv; *a; ++a)
        out.emplace_back(*a);
    g_strfreev(argv);
    return out;
}

} // namespace

TEST_F(Autostart, EntryTextIsExactForAPlainPath)
{
    // A path with a space is wrapped in double quotes on the Exec line.
    EXPECT_EQ(autostart_entry_text("/opt/My Apps/quendry"),
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Quendry\n"
        "Comment=Keep Quendry running in the background\n"
        "Exec=\"/opt/My Apps/quendry\"\n"
        "Terminal=false\n"
        "X-GNOME-Autostart-enabled=true\n"
        "NoDisplay=false\n");
}

TEST_F(Autostart, HostilePathsStayOneValidArgument)
{
    // Each path carries a character that needs quoting or escaping: a space, a quote, a backslash,
    // a dollar, a backtick, a percent, an apostrophe or non-ASCII letters.
    const std::string paths[] = {
        "/opt/My Apps/quendry",
        "/opt/say \"hi\"/quendry",
        "/opt/back\\slash/quendry",
        "/opt/$HOME/quendry",
        "/opt/`id`/quendry",
        "/opt/100%/quendry %u",
        "/opt/it's/quendry",
        "/opt/mixed \\\"$`%%/quendry.AppImage",
        "/opt/ünïcödé/quendry",
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(path);
        auto text = autostart_entry_text(path);
        ASSERT_TRUE(text);
        EXPECT_EQ(exec_argv(*text), std::vector<std::string> {path});
        // Every case overwrites the same file before it is validated.
        auto file = env.root() / AUTOSTART_FILE;
        test::write_file(file, *text);
        auto validated = test::run_process({test::program("desktop-file-validate"), file.string()});
        // A zero exit status means the validator accepts the entry; its output is shown when it
        // does not.
        EXPECT_EQ(validated.exit_status, 0) << validated.out << validated.err;
    }
}

TEST_F(Autostart, PathsAnExecLineCannotCarryAreRefused)
{
    // Newline, tab, carriage return and DEL are refused; install then reports Unexpressible and
    // leaves no entry behind.
    for (const char* path : {"/opt/new\nline", "/opt/tab\there", "/opt/cr\r", "/opt/del\x7f"}) {
        EXPECT_FALSE(autostart_entry_text(path));
        auto dir = env.config_home() / "autostart";
        EXPECT_EQ(install_autostart_entry(std::string(path), dir), std::unexpected(AutostartError::Unexpressible));
        EXPECT_FALSE(autostart_entry_exists(dir));
    }
    // Bytes that are not UTF-8 are refused as well.
    EXPECT_FALSE(autostart_entry_text("/opt/\xff\xfe"));
}

TEST_F(Autostart, InstallAndRemoveTheEntry)
{
    // Neither folder exists yet, so install must create the missing parents.
    auto dir = env.config_home() / "deep" / "autostart";
    ASSERT_TRUE(install_autostart_entry("/usr/bin/quendry", dir));
    EXPECT_TRUE(autostart_entry_exists(dir));
    struct stat st {};
    ASSERT_EQ(::stat((dir / AUTOSTART_FILE).c_str(), &st), 0);
    // The entry is written with mode 0644, and the folder holds only that file afterwards.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(test::list_dir(dir), std::vector<std::string> {AUTOSTART_FILE});
    EXPECT_EQ(test::read_file(dir / AUTOSTART_FILE), *autostart_entry_text("/usr/bin/quendry"));

    ASSERT_TRUE(remove_autostart_entry(dir));
    EXPECT_FALSE(autostart_entry_exists(dir));
    // Already gone counts as off.
    EXPECT_TRUE(remove_autostart_entry(dir));

    // With no launch path nothing is written. With no config folder, apply fails the same way
    // whether the entry is turned on or off.
    EXPECT_EQ(install_autostart_entry(std::nullopt, dir), std::unexpected(AutostartError::NoLaunchPath));
    EXPECT_EQ(
        apply_launch_at_login(true, "/usr/bin/quendry", std::nullopt), std::unexpected(AutostartError::NoConfigDir));
    EXPECT_EQ(
        apply_launch_at_login(false, "/usr/bin/quendry", std::nullopt), std::unexpected(AutostartError::NoConfigDir));
    ASSERT_TRUE(apply_launch_at_login(true, "/usr/bin/quendry", dir));
    EXPECT_TRUE(autostart_entry_exists(dir));
    ASSERT_TRUE(apply_launch_at_login(false, "/usr/bin/quendry", dir));
    EXPECT_FALSE(autostart_entry_exists(dir));
}

TEST_F(Autostart, AnUnwritableFolderFails)
{
    auto parent = env.root() / "locked";
    std::filesystem::create_directories(parent);
    ::chmod(parent.c_str(), 0500);
    if (::access((parent / ".").c_str(), W_OK) == 0) GTEST_SKIP() << "running with rights over every folder";
    // That failure is reported as Io.
    EXPECT_EQ(install_autostart_entry("/usr/bin/quendry", parent / "autostart"), std::unexpected(AutostartError::Io));
    ::chmod(parent.c_str(), 0700);
}

TEST(AutostartPlaces, FolderAndLaunchPath)
{
    // The config home wins and gets "autostart" appended; otherwise ".config/autostart" is used
    // under home; with neither, there is no folder.
    EXPECT_EQ(autostart_dir_from("/x/config", "/home/p"), std::filesystem::path("/x/config/autostart"));
    EXPECT_EQ(autostart_dir_from(std::nullopt, "/home/p"), std::filesystem::path("/home/p/.config/autostart"));
    EXPECT_FALSE(autostart_dir_from(std::nullopt, std::nullopt));

    std::filesystem::path exe("/usr/bin/quendry");
    // A non-empty image path wins; an empty or null one falls back to the executable.
    EXPECT_EQ(launch_command_path_from("/tmp/Q.AppImage", exe), "/tmp/Q.AppImage");
    EXPECT_EQ(launch_command_path_from("", exe), "/usr/bin/quendry");
    EXPECT_EQ(launch_command_path_from(nullptr, exe), "/usr/bin/quendry");
    // A non-UTF-8 image path gives none; the executable inside it is not tried.
    EXPECT_FALSE(launch_command_path_from("/tmp/\xff.AppImage", exe));
    EXPECT_FALSE(launch_command_path_from(nullptr, std::filesystem::path("/usr/bin/\xff")));
    EXPECT_FALSE(launch_command_path_from(nullptr, std::nullopt));
}

TEST_F(Autostart, LaunchPathIsTheImageOrTheCommand)
{
    // This test program was not started by a `quendry` command: it has
    // nothing a person or an agent could run.
    env.set("APPIMAGE", std::nullopt);
    EXPECT_EQ(launch_command_path(), std::nullopt);
    auto image = env.root() / "Quendry.AppImage";
    test::write_file(image, "");
    env.set("APPIMAGE", image.string());
    // Once APPIMAGE names an existing file, that file is the launch path.
    EXPECT_EQ(launch_command_path(), image.string());
}

TEST_F(Autostart, EmptyConfigHomeFallsBackToHome)
{
    // An empty XDG_CONFIG_HOME is treated as unset, so the folder falls back to the one under
    // home.
    env.set("XDG_CONFIG_HOME", "");
    EXPECT_EQ(autostart_dir(), env.home() / ".config" / "autostart");
    env.set("XDG_CONFIG_HOME", env.config_home().string());
    EXPECT_EQ(autostart_dir(), env.config_home() / "autostart");
}
