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

class ExtractTest : public test::IsolatedTest {
protected:
    fs::path archive = env.root() / "export.zip";
    fs::path out = env.root() / "generation";

    void SetUp() override { fs::create_directories(out); }

    std::expected<Extraction, ExtractError> extract(
        const std::vector<ArchiveEntry>& entries, std::uint64_t limit = EXPANSION_LIMIT)
    {
        test::write_archive(archive, entries);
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
        EXPECT_EQ(d.name, std::string(file_stem(d.file)));
        EXPECT_EQ(d.bytes, fs::file_size(out / d.file)) << d.file;
        EXPECT_EQ(test::mode_of(out / d.file), 0600u) << d.file;
        EXPECT_FALSE(d.rows);
        EXPECT_EQ(d.syncedAt, "2026-08-01T10:00:00+00:00");
    }
    EXPECT_EQ(files, test::standard_kept_files());
    EXPECT_EQ(result->skipped, test::STANDARD_SKIPPED);
    EXPECT_EQ(result->datasets[1].name, "heart.rate");
    // Nothing but the kept files: no folder, no link, no temporary.
    auto listed = test::list_dir(out);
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
    for (const auto& c : cases)
        EXPECT_EQ(keeps_entry(c.name, c.head), c.kept) << c.name << " " << c.head;
}

TEST_F(ExtractTest, EntryNamesInCodePage437)
{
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
    test::write_file(archive, whole.substr(0, whole.size() / 2));
    result = extract_archive(archive, out, "t");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, ExtractError::Kind::Archive);

    result = extract_archive(env.root() / "missing.zip", out, "t");
    ASSERT_FALSE(result);
    EXPECT_EQ(extract_error_text(result.error()), "could not write the local copy to disk");
}

TEST_F(ExtractTest, RepeatedNamesAreRefusedBeforeAnythingIsWritten)
{
    // The writer refuses a repeated name, so the second one is patched in.
    test::write_archive(archive, {{"first-A.json", R"({"kind":"health"})"}, {"first-B.json", R"({"kind":"health"})"}});
    auto bytes = test::read_file(archive);
    for (auto at = bytes.find("first-B.json"); at != std::string::npos; at = bytes.find("first-B.json"))
        bytes.replace(at, 12, "first-A.json");
    test::write_file(archive, bytes);
    auto result = extract_archive(archive, out, "t");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, ExtractError::Kind::Archive);
    EXPECT_TRUE(test::list_dir(out).empty());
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
