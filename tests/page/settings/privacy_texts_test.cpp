/*
 * Pins the exact wording the privacy settings page uses for the local copy. It covers the summary
 * row built from a `NamespaceRecord` and the clock, byte sizes, the skipped-entries note, refresh
 * and namespace error sentences, and the folder location line. Most tests are tables of cases run
 * in a loop, each comparing one text function's output with a literal string, so any wording
 * change must update the table. The row text is built from the size and skipped-note texts, and
 * the failed-refresh row appends the refresh error sentence under a fixed prefix.
 */
#include "page/settings/privacy/copy_texts.hpp"

#include <gtest/gtest.h>

#include <chrono>

using namespace quendry;
using namespace std::chrono_literals;
namespace privacy = page::settings::privacy;
using localdata::export_::CopyRefreshError;
using localdata::export_::ExportError;

namespace {

// 2026-08-01T10:00:00Z
const auto SYNCED = std::chrono::sys_days(std::chrono::year(2026) / 8 / 1) + 10h;

// Builds a record field by field. Leaving `files`, `bytes` or `synced_at` empty selects the "No
// copy" text. `skipped` defaults to 0, which adds no note line.
localdata::NamespaceRecord record(std::optional<std::uint64_t> files, std::optional<std::uint64_t> bytes,
    std::optional<std::string> synced_at, std::uint64_t skipped = 0)
{
    localdata::NamespaceRecord r;
    r.files = files;
    r.bytes = bytes;
    r.synced_at = std::move(synced_at);
    r.skipped = skipped;
    return r;
}

} // namespace

TEST(PrivacyCopySummary, RowTextFollowsTheRecordAndTheClock)
{
    // `since` is added to SYNCED to give "now". The records are dated `at`, the same instant as
    // SYNCED, so `since` is exactly the copy's age.
    struct Case {
        const char* name;
        localdata::NamespaceRecord record;
        std::chrono::system_clock::duration since;
        std::string text;
    };
    const std::string at = "2026-08-01T10:00:00Z";
    // Ages are floored to whole units, for example 90 s → 1 minute and 7199 s → 1 hour. Anything
    // under 60 s reads "just now", including negative ages (a future time). A missing files, bytes
    // or time value gives "No copy on this computer yet." yet still appends the skipped note. The
    // +02:00 offset time equals SYNCED, so its age is 0 s.
    const Case cases[] = {
        {"one file, 1.5 KB, 90 s", record(1, 1536, at), 90s, "1 file · 1.5 KB · copied 1 minute ago"},
        {"skipped adds a line", record(1, 1536, at, 3), 90s,
            "1 file · 1.5 KB · copied 1 minute ago\n3 entries were skipped because they did not match a copied "
            "category."},
        {"one skipped", record(4, 10, at, 1), 0s,
            "4 files · 10 B · copied just now\n1 entry was skipped because it did not match a copied category."},
        {"future time", record(2, 2 * 1048576, at), -3600s, "2 files · 2.0 MB · copied just now"},
        {"59 s", record(2, 0, at), 59s, "2 files · 0 B · copied just now"},
        {"fraction dropped", record(2, 0, at), 59s + 999ms, "2 files · 0 B · copied just now"},
        {"60 s", record(2, 0, at), 60s, "2 files · 0 B · copied 1 minute ago"},
        {"120 s", record(2, 0, at), 120s, "2 files · 0 B · copied 2 minutes ago"},
        {"3599 s", record(2, 0, at), 3599s, "2 files · 0 B · copied 59 minutes ago"},
        {"3600 s", record(2, 0, at), 3600s, "2 files · 0 B · copied 1 hour ago"},
        {"7199 s", record(2, 0, at), 7199s, "2 files · 0 B · copied 1 hour ago"},
        {"86399 s", record(2, 0, at), 86399s, "2 files · 0 B · copied 23 hours ago"},
        {"86400 s", record(2, 0, at), 86400s, "2 files · 0 B · copied 1 day ago"},
        {"3 days", record(2, 0, at), 3 * 86400s + 5s, "2 files · 0 B · copied 3 days ago"},
        {"offset form", record(1, 1, "2026-08-01T12:00:00+02:00"), 0s, "1 file · 1 B · copied just now"},
        // Further back than a nanosecond count can measure from now.
        {"a copy dated 1700", record(1, 1, "1700-08-01T10:00:00Z"), 0s, "1 file · 1 B · copied 119069 days ago"},
        {"unreadable time counts as now", record(1, 1, "yesterday"), 86400s * 9, "1 file · 1 B · copied just now"},
        {"no synced_at", record(1, 1536, std::nullopt), 0s, "No copy on this computer yet."},
        {"no files", record(std::nullopt, 1536, at), 0s, "No copy on this computer yet."},
        {"no bytes", record(1, std::nullopt, at, 2), 0s,
            "No copy on this computer yet.\n2 entries were skipped because they did not match a copied category."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Casting to `system_clock::duration` keeps sub-second parts such as 999 ms, so
        // `copy_row_text` itself must drop the fraction for 59.999 s to read "just now".
        auto now = std::chrono::time_point_cast<std::chrono::system_clock::duration>(SYNCED + c.since);
        // `now` is passed in rather than read from the clock, which keeps every case fixed.
        EXPECT_EQ(privacy::copy_row_text(c.record, now), c.text);
    }
}

TEST(PrivacyCopySummary, SizesStepAtEachBinaryUnit)
{
    // Each unit is 1024 of the one below, shown with one decimal. 1048575 bytes is 1023.999 KB and
    // reads "1024.0 KB", not "1.0 MB", so the unit is picked by threshold before rounding. 5 GiB
    // plus 512 MiB reads "5.5 GB".
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        {1048575, "1024.0 KB"},
        {1048576, "1.0 MB"},
        {1073741823, "1024.0 MB"},
        {1073741824, "1.0 GB"},
        {5ull * 1073741824 + 536870912, "5.5 GB"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(privacy::size_text(bytes), text) << bytes;
    }
}

TEST(PrivacyCopySummary, SkippedNoteIsAbsentForNone)
{
    // Zero skipped entries gives no note at all. One uses "entry … it", and any other count uses
    // "entries … they".
    EXPECT_EQ(privacy::skipped_entries_note(0), std::nullopt);
    EXPECT_EQ(privacy::skipped_entries_note(1), "1 entry was skipped because it did not match a copied category.");
    EXPECT_EQ(
        privacy::skipped_entries_note(12), "12 entries were skipped because they did not match a copied category.");
}

TEST(PrivacyRefreshErrors, EachKindReadsAsItsSentence)
{
    using Kind = CopyRefreshError::Kind;
    struct Case {
        CopyRefreshError error;
        std::string text;
    };
    // Kinds built with `of` read as full capitalised sentences. Kinds built `from` an
    // `ExportError` read as lower-case clauses carrying the server's text. `with_text` returns its
    // text verbatim.
    const Case cases[] = {
        {CopyRefreshError::of(Kind::SignedOut), "This device is no longer signed in."},
        {CopyRefreshError::from(ExportError::network()), "could not reach the server"},
        {CopyRefreshError::from(ExportError::budget_refused("try tomorrow")),
            "the shared export budget refused this request: try tomorrow"},
        {CopyRefreshError::from(ExportError::api(503, "maintenance")), "server refused the request (503): maintenance"},
        {CopyRefreshError::with_text(Kind::Download, "the download stalled"), "the download stalled"},
        {CopyRefreshError::with_text(Kind::Write, "disk full"), "disk full"},
        {CopyRefreshError::of(Kind::Staging), "The local copy could not be written to disk."},
        {CopyRefreshError::of(Kind::Superseded),
            "The copy was not saved because something changed before it finished."},
        {CopyRefreshError::of(Kind::Unavailable),
            "Your copy's folder isn't available right now. Reconnect its disk, or choose another folder in "
            "Settings."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(privacy::refresh_error_text(c.error), c.text);
        // For every kind, the failed row is the row text, a newline, "Last refresh failed: " and
        // then the error sentence.
        EXPECT_EQ(privacy::failed_refresh_row_text("No copy on this computer yet.", c.error),
            "No copy on this computer yet.\nLast refresh failed: " + c.text);
    }
}

TEST(PrivacyNamespaceErrors, NoCredentialIsASentenceAndRequestsKeepTheirText)
{
    using privacy::NamespaceFailure;
    // A missing credential gives the capitalised sentence, while a signed-out export error gives
    // the lower-case clause, so the two stay distinguishable.
    EXPECT_EQ(privacy::namespace_error_text(NamespaceFailure::no_credential()), "This device is no longer signed in.");
    EXPECT_EQ(privacy::namespace_error_text(NamespaceFailure::from(ExportError::signed_out())),
        "this device is no longer signed in");
    EXPECT_EQ(privacy::namespace_error_text(NamespaceFailure::from(ExportError::malformed())),
        "the server's response could not be understood");
}

TEST(PrivacyLocation, MovingWinsAndAMissingChosenFolderSaysSo)
{
    struct Case {
        privacy::LocationState state;
        std::string text;
    };
    // "moving" overrides everything else. The default folder shows its bare path even when
    // `folder_exists` is false. The missing-folder line appears only for a chosen folder that is
    // absent.
    const Case cases[] = {
        {{.moving = true, .chosen = true, .folder_exists = false, .path = "/media/a"}, "Moving your copy…"},
        {{.moving = false, .chosen = false, .folder_exists = false, .path = "/home/r/.local/share/quendry/localdata"},
            "/home/r/.local/share/quendry/localdata"},
        {{.moving = false, .chosen = true, .folder_exists = true, .path = "/media/a/Quendry local copy"},
            "/media/a/Quendry local copy"},
        {{.moving = false, .chosen = true, .folder_exists = false, .path = "/media/a/Quendry local copy"},
            "/media/a/Quendry local copy\nThis folder isn't available right now. Reconnect its disk, or choose "
            "another folder."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(privacy::location_text(c.state), c.text);
    }
}
