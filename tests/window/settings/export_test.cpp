// "Export a copy…" in the real window against the loopback fake device API:
// progress, cancel, the finished and failed exports.
#include "localdata/export/error.hpp"
#include "support/fake_api.hpp"
#include "support/screenshot.hpp"
#include "window/settings/window_entry.hpp"
#include "window/window_fixture.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>

namespace quendry::window::settings {
namespace {

using test::run_until;
namespace fs = std::filesystem;

// Opens the real window against the fake API with a scripted profile, and can sign in by bumping
// the context epoch and then setting the credential. It navigates to the local-data settings
// section and hands back the export controller that the tests drive directly.
class ExportRowTest : public test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        env.set("QUENDRY_API_BASE_URL", api.base_url());
        api.script("GET", "/device/profile", test::Script {.body = test::api_fixture("settings/profile-ada.json")});
        // The tests check this file afterwards: it must hold the exact bytes after a finished
        // export and must be absent after a cancel or a failure.
        destination = env.home() / "quendry-data-json.zip";
    }

    privacy::ExportController& start(bool signed_in = true)
    {
        open(1024, 760);
        settings = settings_of(window_);
        EXPECT_NE(settings, nullptr);
        if (signed_in) {
            auto context = handles()->context;
            context->epoch->fetch_add(1);
            *context->credential = core::SecretString("device-cred-export");
        }
        // Both actions must run so that the export row's widgets exist and are laid out before the
        // tests look at them.
        activate("win.nav-settings");
        activate("win.settings-open-local-data");
        return *settings->export_copy;
    }
    const privacy::ExportRowWidgets& row() const { return settings->page.local_data.export_copy; }
    // Running means the progress bar, its label and Cancel are all visible and the row can no
    // longer be activated.
    bool running_shown() const
    {
        for (auto* w : {GTK_WIDGET(row().progress.get()), GTK_WIDGET(row().progress_label.get()),
                 GTK_WIDGET(row().cancel.get())}) {
            if (!gtk_widget_get_visible(w)) return false;
        }
        return !gtk_list_box_row_get_activatable(GTK_LIST_BOX_ROW(row().row.get()));
    }
    // Idle is the reverse: all three are hidden, and the row is both activatable and sensitive
    // again.
    bool idle_shown() const
    {
        for (auto* w : {GTK_WIDGET(row().progress.get()), GTK_WIDGET(row().progress_label.get()),
                 GTK_WIDGET(row().cancel.get())}) {
            if (gtk_widget_get_visible(w)) return false;
        }
        return gtk_list_box_row_get_activatable(GTK_LIST_BOX_ROW(row().row.get()))
            && gtk_widget_get_sensitive(GTK_WIDGET(row().row.get()));
    }
    std::string label() const { return gtk_label_get_text(row().progress_label.get()); }
    bool toast_shows(const std::string& text) const
    {
        auto* overlay = GTK_WIDGET(handles()->toast_overlay.get());
        for (auto* l : test::find_all(overlay, GTK_TYPE_LABEL)) {
            if (gtk_label_get_text(GTK_LABEL(l)) == text) return true;
        }
        return false;
    }
    // The label that shows `text` in a toast, once laid out at its width.
    GtkLabel* toast_label(const std::string& text) const
    {
        auto* overlay = GTK_WIDGET(handles()->toast_overlay.get());
        for (auto* l : test::find_all(overlay, GTK_TYPE_LABEL)) {
            // The label must be mapped and have a width, so its layout was measured at the width
            // it really has in the toast.
            if (gtk_label_get_text(GTK_LABEL(l)) == text && gtk_widget_get_mapped(l) && gtk_widget_get_width(l) > 0)
                return GTK_LABEL(l);
        }
        return nullptr;
    }
    std::size_t toplevels() const
    {
        auto* list = gtk_window_get_toplevels();
        return g_list_model_get_n_items(list);
    }
    // Fills size bytes with a repeating alphabet, so 28 gives "a" to "z" and then "ab"; a
    // shortened or shuffled file then fails to compare equal.
    std::string archive(std::size_t size) const
    {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>('a' + i % 26);
        return bytes;
    }

    test::FakeApi api;
    SettingsWindow* settings = nullptr;
    fs::path destination;
};

TEST_F(ExportRowTest, AQuarterInThenCancelled)
{
    auto& controller = start();
    ASSERT_TRUE(controller.client);
    EXPECT_TRUE(idle_shown());
    // The server announces 10,000 bytes and sends a quarter, then waits.
    api.script("GET", "/device/export", test::Script {.body = archive(10'000), .stall_body_at = 2'500});
    privacy::on_export_file_chosen(settings->export_copy, destination);
    EXPECT_TRUE(running_shown());
    ASSERT_TRUE(run_until([&] { return label() == "25%"; }, 15000)) << label();
    EXPECT_DOUBLE_EQ(gtk_progress_bar_get_fraction(row().progress.get()), 0.25);
    std::optional<test::RecordedRequest> request;
    for (auto& r : api.requests()) {
        if (r.path == "/device/export") request = r;
    }
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "GET");
    EXPECT_EQ(request->query, "format=json");
    EXPECT_EQ(request->header("authorization"), "Bearer device-cred-export");
    shot("settings-export-quarter");

    // A second activation while it runs opens no dialog.
    auto windows = toplevels();
    // A second activation while the job runs must open no chooser, so the count of toplevels has
    // to stay the same.
    privacy::export_activated(settings->export_copy);
    EXPECT_TRUE(test::wait_for_frame(GTK_WIDGET(window_)));
    EXPECT_EQ(toplevels(), windows);

    // The person can reach Cancel: nothing above it is insensitive.
    EXPECT_TRUE(gtk_widget_is_sensitive(GTK_WIDGET(row().cancel.get())));
    g_signal_emit_by_name(row().cancel.get(), "clicked");
    // Cancel returns the row to idle and clears the job within the click itself, before any toast
    // appears.
    EXPECT_TRUE(idle_shown());
    EXPECT_FALSE(controller.job);
    ASSERT_TRUE(run_until([&] { return toast_shows("Export cancelled"); }, 10000));
    shot("settings-export-cancelled");

    // The rest of the body arrives, yet the cancelled export says nothing
    // more and leaves no file.
    api.release_stalls();
    // This waits until the server has answered every request, so the late body had its chance to
    // arrive before the test checks that no toast and no file followed.
    ASSERT_TRUE(api.wait_for_answers(api.requests().size(), std::chrono::seconds(15)));
    EXPECT_TRUE(test::wait_for_frame(GTK_WIDGET(window_)));
    EXPECT_FALSE(toast_shows("Export complete"));
    EXPECT_TRUE(idle_shown());
    EXPECT_FALSE(fs::exists(destination));
}

TEST_F(ExportRowTest, FinishedExportIsOnDiskAndSaysSo)
{
    start();
    auto bytes = archive(3'000);
    // No declared length: the label counts bytes while the bar pulses.
    api.script("GET", "/device/export",
        test::Script {.body = bytes, .piece_size = 1'536, .piece_delay = std::chrono::milliseconds(0)});
    privacy::on_export_file_chosen(settings->export_copy, destination);
    ASSERT_TRUE(run_until([&] { return toast_shows("Export complete"); }, 15000));
    EXPECT_TRUE(idle_shown());
    EXPECT_EQ(test::read_file(destination), bytes);
    shot("settings-export-complete");
}

TEST_F(ExportRowTest, FailuresAndAMissingSignInAreToasts)
{
    // The test starts signed out: the export fails with a toast before any request, which the loop
    // below checks by finding no /device/export among the requests.
    start(false);
    api.script("GET", "/device/export", test::Script {.body = archive(100)});
    privacy::on_export_file_chosen(settings->export_copy, destination);
    EXPECT_TRUE(idle_shown());
    ASSERT_TRUE(run_until([&] { return toast_shows("This device is no longer signed in."); }, 10000));
    for (const auto& r : api.requests())
        EXPECT_NE(r.path, "/device/export");

    auto context = handles()->context;
    *context->credential = core::SecretString("device-cred-export");
    // A 401 turns into ExportError::signed_out, shown as "Export failed: " followed by that
    // error's text.
    api.script("GET", "/device/export", test::Script {.status = 401, .body = R"({"detail":"revoked"})"});
    privacy::on_export_file_chosen(settings->export_copy, destination);
    auto expected
        = "Export failed: " + localdata::export_::export_error_text(localdata::export_::ExportError::signed_out());
    ASSERT_TRUE(run_until([&] { return toast_shows(expected); }, 15000)) << expected;
    EXPECT_TRUE(idle_shown());
    EXPECT_FALSE(fs::exists(destination));
    shot("settings-export-failed");
}

TEST_F(ExportRowTest, ARefusalToastShowsTheServersWholeReason)
{
    start();
    // The reason holds markup-like tags and an ampersand; because markup is off, they must show as
    // literal text.
    const std::string detail = "This account already exported its data three times today, and the shared budget "
                               "opens again at midnight UTC. <b>Try tomorrow</b> & keep the earlier archive.";
    api.script(
        "GET", "/device/export", test::Script {.status = 429, .body = nlohmann::json {{"detail", detail}}.dump()});
    privacy::on_export_file_chosen(settings->export_copy, destination);
    const auto expected = "Export failed: "
        + localdata::export_::export_error_text(localdata::export_::ExportError::budget_refused(detail));
    GtkLabel* shown = nullptr;
    ASSERT_TRUE(run_until([&] { return (shown = toast_label(expected)) != nullptr; }, 15000)) << expected;
    EXPECT_FALSE(gtk_label_get_use_markup(shown));
    auto* layout = gtk_label_get_layout(shown);
    // The long reason wraps onto several lines instead of being ellipsized.
    EXPECT_FALSE(pango_layout_is_ellipsized(layout));
    EXPECT_GT(pango_layout_get_line_count(layout), 1);
    // Within the window, not cut at its edge.
    graphene_rect_t bounds;
    ASSERT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(shown), GTK_WIDGET(window_), &bounds));
    // In window coordinates, the label's left edge is at 0 or more and its right edge at most the
    // window's width.
    EXPECT_GE(bounds.origin.x, 0.0F);
    EXPECT_LE(bounds.origin.x + bounds.size.width, static_cast<float>(gtk_widget_get_width(GTK_WIDGET(window_))));
    shot("settings-export-refused-whole-reason");
}

} // namespace
} // namespace quendry::window::settings
