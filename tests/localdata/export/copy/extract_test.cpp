/*
 * Tests unpacking an export archive into a generation folder. `extract_archive` reads each entry,
 * decides with `keeps_entry` from the entry's name and the head of its content whether it is kept,
 * and writes kept files as 0600 under a name decoded by `entry_name_text`. It returns an
 * `Extraction` listing datasets in archive order plus a skipped count, or an `ExtractError`.
 * Several tests build an archive with `write_archive`, then patch the raw bytes through
 * `patch_headers` to produce fields the archive library would not write. Those fields are UTF-8
 * flags, understated sizes and repeated names.
 */
#include "localdata/export/copy/extract.hpp"

#include "localdata/export/copy/entry_name.hpp"

#include "copy_fixture.hpp"
#include "support/export_archive.hpp"
#include "support/temp_env.hpp"

#include <gtest/gtest.h>

using namespace quendry;
using namespace quendry::localdata::export_::copy;
namespace fs = std::filesystem;
using quendry::test::ArchiveEntry;

namespace {

// The dataset files an extraction wrote, in its order.
std::vector<std::string> files_of(const Extraction& extraction)
{
    std::vector<std::string> files;
    for (const auto& d : extraction.datasets)
        files.push_back(d.file);
    return files;
}

class ExtractTest : public test::IsolatedTest {
protected:
    fs::path archive = env.root() / "export.zip";
    fs::path out = env.root() / "generation";

    // Each test writes into `out`; tests that re-run extraction wipe and recreate it so that
    // listings only show that run's files.
    void SetUp() override { fs::create_directories(out); }

    std::expected<Extraction, ExtractError> extract(
        const std::vector<ArchiveEntry>& entries, std::uint64_t limit = EXPANSION_LIMIT)
    {
        test::write_archive(archive, entries);
        // The fixed sync time is what every dataset's `syncedAt` is expected to carry.
        return extract_archive(archive, out, "2026-08-01T10:00:00+00:00", limit);
    }
};

TEST_F(ExtractTest, StandardExportKeepsKnownKindsAndThePatientFile)
{
    auto result = extract(test::standard_export_entries());
    ASSERT_TRUE(result);
    std::vector<std::string> files;
    for (const auto& d : result->datasets) {
        files.push_back(d.file);
        // A dataset's name is its file name without the `.json` suffix, so `heart.rate.json`
        // yields `heart.rate` with the inner dot kept.
        EXPECT_EQ(d.name, std::string(file_stem(d.file)));
        EXPECT_EQ(d.bytes, fs::file_size(out / d.file)) << d.file;
        EXPECT_EQ(test::mode_of(out / d.file), 0600u) << d.file;
        // Extraction leaves the row count unset; only size, mode and sync time are filled in here.
        EXPECT_FALSE(d.rows);
        EXPECT_EQ(d.syncedAt, "2026-08-01T10:00:00+00:00");
    }
    EXPECT_EQ(files, test::standard_kept_files());
    EXPECT_EQ(result->skipped, test::STANDARD_SKIPPED);
    EXPECT_EQ(result->datasets[1].name, "heart.rate");
    // Nothing but the kept files: no folder, no link, no temporary.
    auto listed = test::list_dir(out);
    // The datasets are in archive order, but the directory listing is compared in sorted order.
    std::ranges::sort(files);
    EXPECT_EQ(listed, files);
    EXPECT_EQ(test::read_file(out / "patient.json"), R"({"name":"Robin","born":"1990-04-01"})");
}

TEST_F(ExtractTest, DecidingAnEntry)
{
    struct Case {
        std::string name;
        std::string head;
        bool kept;
    } cases[] = {
        {"patient.json", "{}", true},
        {"a.json", R"({"kind":"messages"})", true},
        {"a.json", R"({"kind":"clinical","x":{"kind":"nope"}})", true},
        {"a.json", R"({"kind":"nope","x":{"kind":"health"}})", false}, // only the first marker counts
        {"a.json", R"({"kind":"Health"})", false},
        {"a.json", R"({"kind": "health"})", false}, // the marker has no space
        {"a.json", R"({"kind":"health)", false}, // the kind does not end inside the head
        {"a.json", R"({"rows":[]})", false},
    };
    // Keeping depends on the name (`patient.json` always) or on the first exact `"kind":"…"`
    // marker in the head, compared case-sensitively against known kinds.
    for (const auto& c : cases)
        EXPECT_EQ(keeps_entry(c.name, c.head), c.kept) << c.name << " " << c.head;
}

TEST_F(ExtractTest, EntryNamesInCodePage437)
{
    // Valid UTF-8 passes through unchanged; any other bytes are read as code page 437, which is
    // what the expected strings encode.
    EXPECT_EQ(entry_name_text("caf\x82.json"), "café.json");
    EXPECT_EQ(entry_name_text("\x80\xE1\xFF"), "Çß\u00A0");
    EXPECT_EQ(entry_name_text("café.json"), "café.json"); // valid UTF-8 stays
}

TEST_F(ExtractTest, UnreadableArchivesAndDamagedEntries)
{
    test::write_file(archive, "not a zip at all");
    auto result = extract_archive(archive, out, "t");
    ASSERT_FALSE(result);
    EXPECT_EQ(extract_error_text(result.error()), "the archive could not be read");

    test::write_archive(archive, test::standard_export_entries());
    auto whole = test::read_file(archive);
    // Cutting the archive in half is still reported as an `Archive` error, the same kind as a file
    // that is not a zip.
    test::write_file(archive, whole.substr(0, whole.size() / 2));
    result = extract_archive(archive, out, "t");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, ExtractError::Kind::Archive);

    // A missing archive is reported with the disk-write text, not the archive-read text used for a
    // non-zip file.
    result = extract_archive(env.root() / "missing.zip", out, "t");
    ASSERT_FALSE(result);
    EXPECT_EQ(extract_error_text(result.error()), "could not write the local copy to disk");
}

// Hand-made archives: fields libzip would never write, changed in place in
// the local and the central header of the entry stored under `name`.
constexpr std::string_view LOCAL_SIGNATURE = "PK\x03\x04";
// These signatures open local file headers and central directory headers in the ZIP format.
constexpr std::string_view CENTRAL_SIGNATURE = "PK\x01\x02";

// Writes `value` as `size` little-endian bytes starting at `at`, the byte order of ZIP header
// fields.
void put_le(std::string& bytes, std::size_t at, std::uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xff);
}

std::uint16_t get_le16(const std::string& bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(
        static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

// Calls `change` with the offset of each header of the entry; returns how
// many headers it found.
template <typename Change> int patch_headers(std::string& bytes, std::string_view name, Change change)
{
    // Scans local headers first, then central ones. The name length sits at offset 26 or 28 and
    // the name starts at 30 or 46, so a signature-like run in file data only counts if the name
    // also matches.
    int found = 0;
    for (auto [signature, name_len_at, name_at, central] :
        {std::tuple {LOCAL_SIGNATURE, 26, 30, false}, std::tuple {CENTRAL_SIGNATURE, 28, 46, true}}) {
        for (auto at = bytes.find(signature); at != std::string::npos; at = bytes.find(signature, at + 1)) {
            const std::size_t n = get_le16(bytes, at + static_cast<std::size_t>(name_len_at));
            if (n == name.size() && bytes.compare(at + static_cast<std::size_t>(name_at), n, name) == 0) {
                change(at, central);
                ++found;
            }
        }
    }
    return found;
}

void flag_name_as_utf8(std::string& bytes, std::string_view name)
{
    EXPECT_EQ(
        patch_headers(bytes, name, [&](std::size_t at, bool central) { bytes[at + (central ? 9 : 7)] |= 0x08; }), 2)
        << name;
}

void announce_size(std::string& bytes, std::string_view name, std::uint32_t size)
{
    EXPECT_EQ(patch_headers(
                  bytes, name, [&](std::size_t at, bool central) { put_le(bytes, at + (central ? 24 : 22), size, 4); }),
        2);
}

void rename_entry(std::string& bytes, std::string_view from, std::string_view to)
{
    // The new name must have the same length, so that no header offset or length field has to
    // change.
    ASSERT_EQ(from.size(), to.size());
    EXPECT_EQ(patch_headers(bytes, from,
                  [&](std::size_t at, bool central) { bytes.replace(at + (central ? 46 : 30), to.size(), to); }),
        2);
}

TEST_F(ExtractTest, NamesFlaggedAsUtf8ThatAreNotAreReadAsCodePage437)
{
    struct Case {
        const char* what;
        std::string stored;
        bool flagged;
        std::string file;
    } cases[] = {
        {"flagged, not UTF-8", "caf\x82.json", true, "café.json"},
        {"flagged, a lone continuation byte", "\x80\x80.json", true, "ÇÇ.json"},
        {"not flagged, not UTF-8", "caf\x82.json", false, "café.json"},
        {"flagged and valid", "tea\xc3\xa9.json", true, "teaé.json"},
    };
    for (const auto& c : cases) {
        fs::remove_all(out);
        fs::create_directories(out);
        // Plain entries before and after the odd name check that it neither breaks nor reorders
        // its neighbours.
        test::write_archive(archive,
            {{"before.json", R"({"kind":"health"})"},
                {c.stored, R"({"kind":"memories"})", ArchiveEntry::Type::File, true},
                {"after.json", R"({"kind":"health"})"}});
        auto bytes = test::read_file(archive);
        if (c.flagged) flag_name_as_utf8(bytes, c.stored);
        test::write_file(archive, bytes);
        auto result = extract_archive(archive, out, "t");
        ASSERT_TRUE(result) << c.what;
        EXPECT_EQ(files_of(*result), (std::vector<std::string> {"before.json", c.file, "after.json"})) << c.what;
        EXPECT_EQ(test::read_file(out / c.file), R"({"kind":"memories"})") << c.what;
        EXPECT_EQ(result->skipped, 0u) << c.what;
    }
}

TEST_F(ExtractTest, NamesUpToTheLimitAreWrittenUnderThemselves)
{
    const std::string e_acute = "\xc3\xa9";
    std::string two_byte_name;
    // Appends two-byte characters while `x`, the characters and `.json` fit in 255 bytes: 124
    // characters (248 bytes), for 254 bytes in all.
    while (1 + two_byte_name.size() + e_acute.size() + 5 <= 255)
        two_byte_name += e_acute;
    two_byte_name = "x" + two_byte_name + ".json";
    // 227 and 255 bytes, plus the two-byte name, check that the byte length and not the character
    // count is what must stay within 255.
    for (const std::string& name : {std::string(222, 'a') + ".json", std::string(250, 'b') + ".json", two_byte_name}) {
        ASSERT_LE(name.size(), 255u);
        ASSERT_TRUE(is_dataset_file_name(name)) << name.size();
        fs::remove_all(out);
        fs::create_directories(out);
        auto result = extract({{name, R"({"kind":"health"})"}});
        ASSERT_TRUE(result) << name.size() << " bytes: " << extract_error_text(result.error());
        ASSERT_EQ(result->datasets.size(), 1u);
        EXPECT_EQ(test::list_dir(out), (std::vector<std::string> {name}));
        EXPECT_EQ(test::read_file(out / name), R"({"kind":"health"})");
    }
}

TEST_F(ExtractTest, ARepeatedNameKeepsItsFirstEntry)
{
    struct Case {
        const char* what;
        std::vector<ArchiveEntry> entries;
        std::vector<std::pair<std::string, std::string>> renames;
        std::vector<std::string> files;
        std::string first_content;
        std::uint64_t skipped;
    } cases[] = {
        {"twice the same name",
            {{"first-A.json", R"({"kind":"health","n":1})"}, {"first-B.json", R"({"kind":"health","n":2})"},
                {"other.json", R"({"kind":"health"})"}},
            {{"first-B.json", "first-A.json"}}, {"first-A.json", "other.json"}, R"({"kind":"health","n":1})", 1},
        {"three times, the first not kept",
            {{"n-1.json", R"({"rows":[]})"}, {"n-2.json", R"({"kind":"health"})"},
                {"n-3.json", R"({"kind":"health"})"}},
            {{"n-2.json", "n-1.json"}, {"n-3.json", "n-1.json"}}, {}, "", 3},
        {"the same text from code page 437 and from UTF-8",
            {{"caf\xc3\xa9.json", R"({"kind":"health","n":1})"},
                {"cafX.json", R"({"kind":"health","n":2})", ArchiveEntry::Type::File, true}},
            {{"cafX.json", "caf\x82.json"}}, {"café.json"}, R"({"kind":"health","n":1})", 1},
    };
    for (auto& c : cases) {
        fs::remove_all(out);
        fs::create_directories(out);
        test::write_archive(archive, c.entries);
        auto bytes = test::read_file(archive);
        for (const auto& [from, to] : c.renames)
            rename_entry(bytes, from, to);
        test::write_file(archive, bytes);
        auto result = extract_archive(archive, out, "t");
        ASSERT_TRUE(result) << c.what;
        EXPECT_EQ(files_of(*result), c.files) << c.what;
        EXPECT_EQ(result->skipped, c.skipped) << c.what;
        if (!c.files.empty()) {
            EXPECT_EQ(test::read_file(out / c.files[0]), c.first_content) << c.what;
        }
        auto files = files_of(*result);
        std::ranges::sort(files);
        EXPECT_EQ(test::list_dir(out), files) << c.what;
    }
}

TEST_F(ExtractTest, AnEntryThatYieldsMoreThanItAnnouncesIsStoppedAndNotKept)
{
    // Three megabytes that deflate to a few kilobytes.
    const std::string big = R"({"kind":"health","rows":")" + std::string(3 << 20, 'a') + R"("})";
    struct Case {
        const char* what;
        std::uint32_t announced;
    } cases[] = {
        {"the head alone is more", 100},
        {"more than the head", 20000},
        {"one byte short", static_cast<std::uint32_t>(big.size() - 1)},
    };
    for (const auto& c : cases) {
        fs::remove_all(out);
        fs::create_directories(out);
        test::write_archive(
            archive, {{"a.json", R"({"kind":"health"})"}, {"big.json", big}, {"z.json", R"({"kind":"health"})"}});
        auto bytes = test::read_file(archive);
        announce_size(bytes, "big.json", c.announced);
        test::write_file(archive, bytes);
        auto result = extract_archive(archive, out, "t");
        ASSERT_TRUE(result) << c.what;
        // The oversized entry is dropped and counted as skipped, while extraction carries on with
        // the entries after it.
        EXPECT_EQ(files_of(*result), (std::vector<std::string> {"a.json", "z.json"})) << c.what;
        EXPECT_EQ(result->skipped, 1u) << c.what;
        // Nothing of it stays, not even its temporary.
        EXPECT_EQ(test::list_dir(out), (std::vector<std::string> {"a.json", "z.json"})) << c.what;
    }
}

TEST_F(ExtractTest, ExpansionPastTheLimitIsRefused)
{
    std::string big = R"({"kind":"health","rows":")" + std::string(20000, 'a') + R"("})";
    // Announced sizes past the limit: refused before the first file.
    auto result = extract({{"a.json", big}, {"b.json", big}}, 30000);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, ExtractError::Kind::Archive);
    EXPECT_TRUE(test::list_dir(out).empty());

    // Entries that are not kept do not count towards it.
    result = extract({{"a.json", big}, {"skip.txt", big}, {"nested/b.json", big}}, 30000);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->datasets.size(), 1u);
}

} // namespace
