/*
 * Drives the "Local data and agents" settings subpage in a real window against a fake device API
 * that serves a prebuilt export archive. The fixture signs a credential in, opens the subpage and
 * waits for its namespace, and routes "Show files" into a list so nothing launches. Tests then
 * flip the copy and MCP switches, emit row and dialog signals, or call the controller's handlers
 * directly. They check the rows' subtitles, the toasts, the namespace record on disk and the
 * generation folders. A child `--mcp-server` process shows that turning agent access off affects a
 * server that is already running.
 */
#include "localdata/export/copy/open.hpp"
#include "page/settings/privacy/copy_texts.hpp"
#include "storage/local_data.hpp"
#include "support/export_archive.hpp"
#include "support/fake_api.hpp"
#include "support/process.hpp"
#include "support/screenshot.hpp"
#include "window/settings/window_entry.hpp"
#include "window/ui_glue/toast.hpp"
#include "window/window_fixture.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace quendry::window::settings::privacy {
namespace {

namespace fs = std::filesystem;
using test::run_until;

// Subtitle of the copy row whenever no generation exists; several tests expect the row to return
// to exactly this text.
constexpr const char* NO_COPY = "No copy on this computer yet.";

std::string subtitle(AdwActionRow* row)
{
    // libadwaita may return null for an unset subtitle, so it becomes an empty string that `find`
    // and `==` can use.
    const char* text = adw_action_row_get_subtitle(row);
    return text ? text : "";
}
bool sensitive(gpointer widget)
{
    return gtk_widget_get_sensitive(GTK_WIDGET(widget));
}
bool visible(gpointer widget)
{
    return gtk_widget_get_visible(GTK_WIDGET(widget));
}
bool active(AdwSwitchRow* row)
{
    return adw_switch_row_get_active(row);
}

// `quendry --mcp-server` as an agent runs it: one JSON line in, one out.
class McpChild {
public:
    // Spawns the test build of the binary with its stdin and stdout piped. On a spawn failure
    // `process` stays empty, and the pipes are never touched.
    McpChild()
    {
        const char* argv[] = {binary.c_str(), "--mcp-server", nullptr};
        core::gobj::ErrorPtr error;
        process = core::gobj::Ref<GSubprocess>::adopt(g_subprocess_newv(
            argv, GSubprocessFlags(G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_PIPE), error.out()));
        if (!process) return;
        input = g_subprocess_get_stdin_pipe(process.get());
        // The stdout pipe is wrapped in a data stream so that `ask` can read one answer line at a
        // time.
        output = core::gobj::Ref<GDataInputStream>::adopt(
            g_data_input_stream_new(g_subprocess_get_stdout_pipe(process.get())));
    }
    ~McpChild()
    {
        // Closing stdin is the server's end of input; waiting then reaps the child, so no process
        // outlives the test.
        if (!process) return;
        g_output_stream_close(input, nullptr, nullptr);
        g_subprocess_wait(process.get(), nullptr, nullptr);
    }
    McpChild(const McpChild&) = delete;
    McpChild& operator=(const McpChild&) = delete;

    bool running() const { return static_cast<bool>(process); }

    // Writes one newline-terminated JSON request and reads back exactly one line. It returns JSON
    // null if the write fails or stdout ends, and a discarded value if the line does not parse,
    // because exceptions are turned off.
    nlohmann::json ask(const nlohmann::json& request)
    {
        auto line = request.dump() + "\n";
        if (!g_output_stream_write_all(input, line.data(), line.size(), nullptr, nullptr, nullptr)) return nullptr;
        // Flushed so the request reaches the child before the blocking read below.
        g_output_stream_flush(input, nullptr, nullptr);
        gsize length = 0;
        core::gobj::GStr answer(g_data_input_stream_read_line_utf8(output.get(), &length, nullptr, nullptr));
        if (!answer) return nullptr;
        return nlohmann::json::parse(answer.view(), nullptr, false);
    }

private:
    std::string binary = test::quendry_binary();
    core::gobj::Ref<GSubprocess> process;
    GOutputStream* input = nullptr;
    core::gobj::Ref<GDataInputStream> output;
};

class PrivacyPageTest : public test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // A fixed zone keeps rendered copy times, such as the summary's "copied just now", the
        // same on every machine.
        env.set("TZ", "UTC");
        env.set("QUENDRY_API_BASE_URL", api.base_url());
        api.script("GET", "/device/profile", {.body = test::api_fixture("settings/profile-ada-id.json")});
        auto path = env.root() / "export.zip";
        // The standard export is built once as a zip on disk and kept as bytes, so each
        // `serve_archive` call can reuse the same body.
        test::write_archive(path, test::standard_export_entries());
        archive = test::read_file(path);
        // By default the export endpoint answers at once; a test can script it again, for example
        // with `.stall = true`.
        serve_archive({});
    }
    void TearDown() override
    {
        // Any stalled export request is let go before the window is torn down.
        api.release_stalls();
        WindowTest::TearDown();
    }

    // Takes the caller's script options, such as a stall or a status, and always sets the archive
    // bytes and zip content type on it.
    void serve_archive(test::Script script)
    {
        script.body = archive;
        script.content_type = "application/zip";
        api.script("GET", "/device/export", script);
    }

    // The "Local data and agents" subpage, shown once its namespace is known.
    PrivacyController* start(const char* credential = "device-cred-a")
    {
        // Without a credential the subpage has no namespace; `start(nullptr)` skips both the
        // sign-in and the wait, for the signed-out case.
        open(1024, 860);
        settings = settings_of(window_);
        EXPECT_NE(settings, nullptr);
        if (!settings) return nullptr;
        if (credential) {
            auto context = handles()->context;
            // The epoch is raised before the credential is swapped in, as the sign-in path does.
            context->epoch->fetch_add(1);
            *context->credential = core::SecretString(credential);
        }
        activate("win.nav-settings");
        activate("win.settings-open-local-data");
        auto* privacy = settings->privacy.get();
        if (!privacy) return nullptr;
        // Replaces the file-manager launch with a recorder, so tests can check which folder "Show
        // files" asked for.
        privacy->open_in_files = [this](const fs::path& path) { opened.push_back(path); };
        if (credential) {
            // Loading the namespace goes through the fake profile endpoint, which is why the wait
            // allows up to 15 s.
            EXPECT_TRUE(run_until([&] { return privacy->namespace_.has_value(); }, 15000));
        }
        return privacy;
    }
    LocalDataWidgets& rows() { return settings->page.local_data; }
    localdata::NamespaceRecord record(const PrivacyController& privacy)
    {
        // Reads the namespace's record afresh from the config folder each time, so assertions see
        // what was saved, not in-memory state.
        return storage::local_data_entry_str(privacy.dirs.config_dir, *privacy.namespace_);
    }
    std::string last_toast(const PrivacyController& privacy)
    {
        // The toast is held weakly; once it is gone the text is empty rather than stale.
        auto shown = privacy.last_toast.upgrade();
        return shown ? window::ui_glue::toast_text(shown.get()) : "";
    }
    // Turns the copy on and waits for the refresh to land.
    void copy_on(PrivacyController& privacy)
    {
        adw_switch_row_set_active(rows().copy_switch.get(), TRUE);
        // The first copy downloads and unpacks the archive; the subtitle is printed on timeout to
        // show where it stopped.
        ASSERT_TRUE(
            run_until([&] { return subtitle(rows().copy.get()).find("copied just now") != std::string::npos; }, 30000))
            << subtitle(rows().copy.get());
        EXPECT_FALSE(privacy.busy);
    }
    fs::path generation_folder(const PrivacyController& privacy)
    {
        // Returns an empty path when the namespace has no current generation, which the tests use
        // as "no copy".
        auto copy = localdata::export_::copy::open_copy(privacy.dirs, *privacy.namespace_);
        auto folder = localdata::export_::copy::existing_copy_folder(copy);
        return folder ? *folder : fs::path();
    }
    bool refresh_enabled(const PrivacyController& privacy)
    {
        return g_action_get_enabled(G_ACTION(privacy.refresh_action.get()));
    }

    test::FakeApi api;
    std::string archive;
    SettingsWindow* settings = nullptr;
    std::vector<fs::path> opened;
};

// Covers the whole life of a copy in the default folder: off, first copy, a second refresh that
// replaces the generation, then off again.
TEST_F(PrivacyPageTest, TurningTheCopyOnCopiesAndTurningItOffRemovesIt)
{
    auto* privacy = start();
    ASSERT_NE(privacy, nullptr);
    auto& w = rows();
    EXPECT_EQ(subtitle(w.copy.get()), NO_COPY);
    EXPECT_EQ(subtitle(w.location.get()), privacy->dirs.copy_root.string());
    // The default copy root sits under the XDG data home.
    EXPECT_EQ(privacy->dirs.copy_root, env.data_home() / "quendry" / "localdata");
    EXPECT_FALSE(visible(w.show_files.get()));
    EXPECT_FALSE(visible(w.use_default_folder.get()));
    EXPECT_TRUE(sensitive(w.mcp_switch.get()));
    EXPECT_TRUE(refresh_enabled(*privacy));
    shot("settings-local-copy-off");

    copy_on(*privacy);
    auto facts = record(*privacy);
    EXPECT_TRUE(facts.copy_enabled);
    ASSERT_TRUE(facts.files && facts.bytes && facts.synced_at);
    // The standard export carries entries that are skipped; their note is appended under the
    // summary and is also the toast.
    EXPECT_EQ(facts.skipped, test::STANDARD_SKIPPED);
    auto note = page::settings::privacy::skipped_entries_note(test::STANDARD_SKIPPED);
    EXPECT_EQ(subtitle(w.copy.get()),
        page::settings::privacy::copy_summary(page::settings::privacy::summary_state(facts), privacy->now()) + "\n"
            + *note);
    EXPECT_EQ(last_toast(*privacy), *note);
    EXPECT_TRUE(visible(w.show_files.get()));
    EXPECT_TRUE(refresh_enabled(*privacy));
    shot("settings-local-copy-on");

    // "Show files" opens the copy's current folder.
    auto folder = generation_folder(*privacy);
    ASSERT_FALSE(folder.empty());
    g_signal_emit_by_name(w.show_files.get(), "activated");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], folder);

    // A second refresh writes a new generation in place of the first.
    ASSERT_TRUE(activate("win.refresh-local-data"));
    // While a refresh runs its action is disabled, so the menu cannot start another one.
    EXPECT_FALSE(refresh_enabled(*privacy));
    // A second one while it runs starts nothing.
    auto running = privacy->held_job;
    // Calling the handler directly gets past the disabled action; the job id it holds must not
    // change.
    refresh_activated(*privacy);
    EXPECT_EQ(privacy->held_job, running);
    ASSERT_TRUE(run_until([&] { return !privacy->busy; }, 30000));
    EXPECT_TRUE(refresh_enabled(*privacy));
    EXPECT_NE(generation_folder(*privacy), folder);
    // The new generation replaces the old one, and the old folder is removed, not kept beside it.
    EXPECT_FALSE(fs::exists(folder));

    // Turning the copy off takes effect at once: the generation, the `current.json` pointer and
    // the saved file facts all go.
    adw_switch_row_set_active(w.copy_switch.get(), FALSE);
    EXPECT_EQ(subtitle(w.copy.get()), NO_COPY);
    EXPECT_FALSE(visible(w.show_files.get()));
    EXPECT_TRUE(generation_folder(*privacy).empty());
    EXPECT_FALSE(fs::exists(privacy->dirs.copy_root / "current.json"));
    auto cleared = record(*privacy);
    EXPECT_FALSE(cleared.copy_enabled);
    EXPECT_FALSE(cleared.files.has_value());
}

TEST_F(PrivacyPageTest, TurningTheCopyOffDuringARefreshCancelsIt)
{
    // The stalled export keeps the first refresh in flight, so the test can act on a refresh that
    // is still running.
    serve_archive({.stall = true});
    auto* privacy = start();
    ASSERT_NE(privacy, nullptr);
    adw_switch_row_set_active(rows().copy_switch.get(), TRUE);
    // `holds_signal` shows the job can still be cancelled; both must hold before the switch is
    // flipped.
    ASSERT_TRUE(run_until([&] { return privacy->busy && privacy->job.holds_signal(); }, 10000));
    EXPECT_FALSE(refresh_enabled(*privacy));

    // A late answer of an earlier job leaves the running one alone.
    auto running = privacy->held_job;
    // Shaped as a finished refresh, with a Staging error, but tagged with the id before the
    // running one. It is stale, so busy, the held id and the cancel signal all stay.
    handle_message(*privacy,
        RefreshDone {running - 1,
            {*privacy->namespace_,
                std::unexpected(export_::CopyRefreshError::of(export_::CopyRefreshError::Kind::Staging)),
                privacy->request_counter->load()}});
    EXPECT_TRUE(privacy->busy);
    EXPECT_EQ(privacy->held_job, running);
    EXPECT_TRUE(privacy->job.holds_signal());

    // Turning the copy off cancels the stalled job at once, with no wait: busy clears and the
    // record is saved as off.
    adw_switch_row_set_active(rows().copy_switch.get(), FALSE);
    EXPECT_FALSE(privacy->busy);
    EXPECT_TRUE(refresh_enabled(*privacy));
    EXPECT_FALSE(record(*privacy).copy_enabled);
    EXPECT_EQ(subtitle(rows().copy.get()), NO_COPY);
}

TEST_F(PrivacyPageTest, MovingToAChosenFolderAndBack)
{
    auto* privacy = start();
    ASSERT_NE(privacy, nullptr);
    auto& w = rows();
    auto disk = env.root() / "disk";
    fs::create_directories(disk);
    // A chosen parent folder gets this subfolder; the copy never lands straight in the folder the
    // person picked.
    auto chosen = disk / "Quendry local copy";

    // A copy that was never refreshed moves at once.
    on_copy_folder_chosen(*privacy, disk);
    EXPECT_EQ(last_toast(*privacy), "Your local copy will go in the new folder.");
    EXPECT_EQ(record(*privacy).location, chosen.string());
    EXPECT_EQ(subtitle(w.location.get()), chosen.string());
    EXPECT_TRUE(visible(w.use_default_folder.get()));

    // The next refresh writes there.
    copy_on(*privacy);
    auto first = generation_folder(*privacy);
    EXPECT_EQ(first.parent_path(), chosen);

    // The chooser's other outcomes.
    on_copy_folder_chosen(*privacy, ChooserDismissed {});
    EXPECT_EQ(last_toast(*privacy), *page::settings::privacy::skipped_entries_note(test::STANDARD_SKIPPED));
    const std::pair<FolderChoice, const char*> answers[] = {
        {ChosenRemote {}, "Choose a folder on this computer."},
        {ChooserFailed {}, "Couldn't open the folder chooser."},
        {disk, "Your copy is already in that folder."},
    };
    for (const auto& [choice, text] : answers) {
        on_copy_folder_chosen(*privacy, choice);
        EXPECT_EQ(last_toast(*privacy), text);
    }
    // None of the answers above moved or rewrote the generation.
    EXPECT_EQ(generation_folder(*privacy), first);

    // Back to the default folder: the files are copied, then the old ones go.
    g_signal_emit_by_name(w.use_default_folder.get(), "activated");
    // Moving back to the default starts at once; until it ends the switch, delete, folder and
    // refresh controls are all blocked.
    EXPECT_TRUE(privacy->moving);
    EXPECT_EQ(subtitle(w.location.get()), "Moving your copy…");
    EXPECT_FALSE(sensitive(w.copy_switch.get()));
    EXPECT_FALSE(sensitive(w.delete_copy.get()));
    EXPECT_FALSE(sensitive(w.choose_folder.get()));
    EXPECT_FALSE(refresh_enabled(*privacy));
    ASSERT_TRUE(run_until([&] { return !privacy->moving; }, 20000));
    EXPECT_EQ(last_toast(*privacy), "Moved your local copy.");
    EXPECT_EQ(subtitle(w.location.get()), privacy->dirs.copy_root.string());
    EXPECT_FALSE(visible(w.use_default_folder.get()));
    // Going back to the default clears the saved location instead of writing the default path into
    // it.
    EXPECT_EQ(record(*privacy).location, std::nullopt);
    auto moved = generation_folder(*privacy);
    EXPECT_EQ(moved.parent_path(), privacy->dirs.copy_root);
    // The generation keeps its folder name across a move; only its parent changes, and the source
    // is removed.
    EXPECT_EQ(moved.filename(), first.filename());
    EXPECT_FALSE(fs::exists(first));
    EXPECT_TRUE(sensitive(w.copy_switch.get()));
    shot("settings-local-copy-moved-back");

    // And out again, to the chosen folder.
    on_copy_folder_chosen(*privacy, disk);
    ASSERT_TRUE(run_until([&] { return !privacy->moving; }, 20000));
    EXPECT_EQ(last_toast(*privacy), "Moved your local copy.");
    // Moving out again restores the first path exactly, since the folder name was kept.
    EXPECT_EQ(generation_folder(*privacy), first);
    EXPECT_FALSE(fs::exists(moved));
    shot("settings-local-copy-moved");
}

// Flipping the MCP switch while a move runs makes the move undo itself: no toast, the copy stays
// in the default folder and nothing is left under the chosen one.
TEST_F(PrivacyPageTest, TheMcpSwitchDuringAMoveUndoesItQuietly)
{
    auto* privacy = start();
    ASSERT_NE(privacy, nullptr);
    copy_on(*privacy);
    auto before = generation_folder(*privacy);
    auto disk = env.root() / "disk";
    fs::create_directories(disk);
    auto toast_before = last_toast(*privacy);
    on_copy_folder_chosen(*privacy, disk);
    ASSERT_TRUE(privacy->moving);
    // Toggling, whichever way the switch stood, is what matters here, not the value it ends on.
    adw_switch_row_set_active(rows().mcp_switch.get(), !active(rows().mcp_switch.get()));
    ASSERT_TRUE(run_until([&] { return !privacy->moving; }, 20000));
    EXPECT_EQ(last_toast(*privacy), toast_before);
    EXPECT_EQ(generation_folder(*privacy), before);
    EXPECT_FALSE(fs::exists(disk / "Quendry local copy" / before.filename()));
    EXPECT_EQ(record(*privacy).location, std::nullopt);
}

TEST_F(PrivacyPageTest, DeletingAsksFirstAndKeepsTheSwitchesAndFolder)
{
    auto* privacy = start();
    ASSERT_NE(privacy, nullptr);
    auto& w = rows();
    copy_on(*privacy);
    // MCP is turned on first, to show that deleting the copy does not touch agent access.
    adw_switch_row_set_active(w.mcp_switch.get(), TRUE);
    auto folder = generation_folder(*privacy);

    g_signal_emit_by_name(w.delete_copy.get(), "activated");
    auto dialog = privacy->delete_dialog.upgrade();
    ASSERT_TRUE(dialog);
    EXPECT_STREQ(adw_alert_dialog_get_heading(dialog.get()), "Delete the local copy?");
    // Cancel is both the default and the close response, so Escape or Enter never deletes.
    EXPECT_STREQ(adw_alert_dialog_get_default_response(dialog.get()), "cancel");
    EXPECT_STREQ(adw_alert_dialog_get_close_response(dialog.get()), "cancel");
    EXPECT_STREQ(adw_alert_dialog_get_response_label(dialog.get(), "delete"), "Delete copy");
    EXPECT_EQ(adw_alert_dialog_get_response_appearance(dialog.get(), "delete"), ADW_RESPONSE_DESTRUCTIVE);
    shot("settings-local-copy-delete");

    g_signal_emit_by_name(dialog.get(), "response", "cancel");
    // Emitting "response" does not close the dialog, so it is closed by force and the frame is
    // waited for.
    adw_dialog_force_close(ADW_DIALOG(dialog.get()));
    dialog = {};
    EXPECT_TRUE(test::wait_for_frame(GTK_WIDGET(window_)));
    EXPECT_TRUE(fs::exists(folder));
    EXPECT_TRUE(record(*privacy).copy_enabled);

    g_signal_emit_by_name(w.delete_copy.get(), "activated");
    dialog = privacy->delete_dialog.upgrade();
    ASSERT_TRUE(dialog);
    g_signal_emit_by_name(dialog.get(), "response", "delete");
    adw_dialog_force_close(ADW_DIALOG(dialog.get()));
    // The deletion runs off the main loop; the copy switch turning off is the sign that it is
    // done.
    ASSERT_TRUE(run_until([&] { return !active(w.copy_switch.get()); }, 5000));
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(subtitle(w.copy.get()), NO_COPY);
    EXPECT_TRUE(active(w.mcp_switch.get()));
    auto after = record(*privacy);
    EXPECT_FALSE(after.copy_enabled);
    EXPECT_TRUE(after.mcp_enabled);
    EXPECT_FALSE(after.files.has_value());
}

TEST_F(PrivacyPageTest, ADeletionThatLeavesFilesSaysWhereAndKeepsTheFacts)
{
    auto* privacy = start();
    ASSERT_NE(privacy, nullptr);
    copy_on(*privacy);
    // The copy's chosen disk is gone while current.json still names it.
    auto gone = env.root() / "unplugged" / "Quendry local copy";
    ASSERT_TRUE(update_record(*privacy, [&](localdata::NamespaceRecord& r) { r.location = gone.string(); }));

    g_signal_emit_by_name(rows().delete_copy.get(), "activated");
    auto dialog = privacy->delete_dialog.upgrade();
    ASSERT_TRUE(dialog);
    g_signal_emit_by_name(dialog.get(), "response", "delete");
    adw_dialog_force_close(ADW_DIALOG(dialog.get()));
    // The failed removal is reported with its reason and the missing path; the copy stays on, and
    // its file facts are kept.
    ASSERT_TRUE(run_until([&] { return last_toast(*privacy).starts_with("Couldn't remove every file: "); }));
    EXPECT_NE(last_toast(*privacy).find("chosen home is unavailable"), std::string::npos) << last_toast(*privacy);
    EXPECT_NE(last_toast(*privacy).find(gone.string()), std::string::npos) << last_toast(*privacy);
    auto kept = record(*privacy);
    EXPECT_TRUE(kept.copy_enabled);
    EXPECT_TRUE(kept.files.has_value());
    EXPECT_TRUE(active(rows().copy_switch.get()));

    // Its "Show files" says the folder is not there.
    auto shown = privacy->last_toast.upgrade();
    ASSERT_TRUE(shown);
    EXPECT_STREQ(adw_toast_get_button_label(shown.get()), "Show files");
    // The toast's "Show files" button checks the folder before opening it; with the folder gone,
    // the hook is never called and a toast says so.
    g_signal_emit_by_name(shown.get(), "button-clicked");
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(last_toast(*privacy), "That folder isn't available right now.");
}

TEST_F(PrivacyPageTest, AnUnpluggedFolderFailsTheRefreshAtOnce)
{
    auto* privacy = start();
    ASSERT_NE(privacy, nullptr);
    auto& w = rows();
    auto gone = env.root() / "unplugged" / "Quendry local copy";
    // Writes a record that says the copy is on but lives in a missing folder, with no generation,
    // and then re-renders the page by hand.
    ASSERT_TRUE(update_record(*privacy, [&](localdata::NamespaceRecord& r) {
        r.copy_enabled = true;
        r.location = gone.string();
    }));
    render_copy_page(*privacy);
    // The location row shows the saved path with a second line that says how to recover.
    EXPECT_EQ(subtitle(w.location.get()),
        gone.string() + "\nThis folder isn't available right now. Reconnect its disk, or choose another folder.");
    EXPECT_FALSE(visible(w.show_files.get()));
    EXPECT_TRUE(visible(w.use_default_folder.get()));

    // The refresh fails with a folder-unavailable error, which is shown after the no-copy text,
    // and the page is left ready to try again.
    ASSERT_TRUE(activate("win.refresh-local-data"));
    ASSERT_TRUE(run_until([&] { return subtitle(w.copy.get()).find("Last refresh failed") != std::string::npos; }));
    EXPECT_EQ(subtitle(w.copy.get()),
        std::string(NO_COPY)
            + "\nLast refresh failed: Your copy's folder isn't available right now. Reconnect its disk, or choose "
              "another folder in Settings.");
    EXPECT_TRUE(refresh_enabled(*privacy));
    EXPECT_FALSE(privacy->busy);
    shot("settings-local-copy-unavailable");
}

TEST_F(PrivacyPageTest, NamespaceFailuresShowInTheCopyRow)
{
    auto* privacy = start(nullptr);
    ASSERT_NE(privacy, nullptr);
    // With no credential the namespace never loads; the copy row says so and the MCP switch cannot
    // be used.
    ASSERT_TRUE(run_until([&] { return subtitle(rows().copy.get()) == "This device is no longer signed in."; }));
    EXPECT_FALSE(privacy->namespace_.has_value());
    EXPECT_FALSE(sensitive(rows().mcp_switch.get()));

    auto context = handles()->context;
    // A new credential under a new epoch, with the profile now failing with 503, so the reload
    // reaches the server and gets the error.
    context->epoch->fetch_add(1);
    *context->credential = core::SecretString("device-cred-b");
    api.script("GET", "/device/profile", {.status = 503, .body = R"({"detail":"maintenance"})"});
    load_copy_state(*privacy, false);
    // Loading must finish before the subtitle check, which expects the server's status and detail
    // text.
    ASSERT_TRUE(run_until([&] { return !privacy->loading_namespace; }, 10000));
    ASSERT_TRUE(
        run_until([&] { return subtitle(rows().copy.get()) == "server refused the request (503): maintenance"; }));
    EXPECT_TRUE(active(rows().copy_switch.get()) == false);
}

TEST_F(PrivacyPageTest, AFailedSaveOfTheMcpSwitchPutsItBack)
{
    auto* privacy = start();
    ASSERT_NE(privacy, nullptr);
    auto& w = rows();
    adw_switch_row_set_active(w.mcp_switch.get(), TRUE);
    EXPECT_TRUE(record(*privacy).mcp_enabled);

    // The file cannot be written (its lock is held by a folder in its place).
    auto lock = privacy->dirs.config_dir / ".local-data.json.lock";
    fs::remove(lock);
    fs::create_directory(lock);
    adw_switch_row_set_active(w.mcp_switch.get(), FALSE);
    EXPECT_TRUE(active(w.mcp_switch.get()));
    EXPECT_TRUE(record(*privacy).mcp_enabled);
    EXPECT_EQ(last_toast(*privacy), "Couldn't turn the MCP server off. Local agents can still read your copy.");
    shot("settings-local-copy-mcp-not-saved");

    // With the lock path free again, the same change saves normally.
    fs::remove(lock);
    adw_switch_row_set_active(w.mcp_switch.get(), FALSE);
    EXPECT_FALSE(active(w.mcp_switch.get()));
    EXPECT_FALSE(record(*privacy).mcp_enabled);
}

// The server process is started after MCP is turned on. Turning it off while the process runs
// makes the next tool call fail inside the result, with the process still running.
TEST_F(PrivacyPageTest, TurningAgentAccessOffStopsARunningMcpServer)
{
    auto* privacy = start();
    ASSERT_NE(privacy, nullptr);
    copy_on(*privacy);
    adw_switch_row_set_active(rows().mcp_switch.get(), TRUE);

    McpChild agent;
    ASSERT_TRUE(agent.running());
    // The child must answer the MCP initialize handshake before any tool can be called.
    auto hello = agent.ask({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"},
        {"params",
            {{"protocolVersion", "2025-06-18"}, {"capabilities", nlohmann::json::object()},
                {"clientInfo", {{"name", "test"}, {"version", "1"}}}}}});
    ASSERT_TRUE(hello.is_object()) << hello.dump();
    ASSERT_TRUE(hello.contains("result")) << hello.dump();
    auto list = [&](int id) {
        return agent.ask({{"jsonrpc", "2.0"}, {"id", id}, {"method", "tools/call"},
            {"params", {{"name", "list_datasets"}, {"arguments", nlohmann::json::object()}}}});
    };
    auto allowed = list(2);
    ASSERT_TRUE(allowed.contains("result")) << allowed.dump();
    // While access is on, list_datasets returns a result that is not marked as an error.
    EXPECT_FALSE(allowed["result"].value("isError", false)) << allowed.dump();

    adw_switch_row_set_active(rows().mcp_switch.get(), FALSE);
    auto refused = list(3);
    ASSERT_TRUE(refused.contains("result")) << refused.dump();
    // The refusal comes back as a tool result with `isError` set and the text "Not enabled", not
    // as a JSON-RPC error.
    EXPECT_TRUE(refused["result"].value("isError", false)) << refused.dump();
    EXPECT_NE(refused.dump().find("Not enabled"), std::string::npos) << refused.dump();
}

} // namespace
} // namespace quendry::window::settings::privacy
