/*
 * Tests removing a local copy, cleaning up retired copies, and signing out. `delete_copy` takes
 * the result of `open_copy` or `open_any_copy` plus a flag that allows removing the chosen folder
 * itself. It is expected to remove the namespace's generations and leftovers while keeping
 * unrelated entries. `retired_copy_base` decides whether a config retire entry points at a folder
 * that may be cleaned, and `remove_retired_copy` acts on that decision. `sign_out_local_copy`
 * clears the synced facts in the config record while keeping the user's switches and location; an
 * empty result means it hit no failure.
 */
#include "localdata/export/copy/delete.hpp"

#include "localdata/export/copy/sign_out.hpp"
#include "storage/local_data.hpp"

#include "copy_fixture.hpp"
#include "support/temp_env.hpp"

#include <gtest/gtest.h>

using namespace quendry;
using namespace quendry::localdata::export_::copy;
namespace fs = std::filesystem;

namespace {

const std::string NS = test::FIXTURE_NAMESPACE;
const std::string GEN = test::FIXTURE_GENERATION;
// A generation of the fixture namespace in the writer's `<namespace>-<16 hex>` form that differs
// from `GEN`; it stands for an older copy.
const std::string OLD_GEN = NS + "-aaaaaaaaaaaaaaaa";

class DeleteCopyTest : public test::IsolatedTest {
protected:
    LocalDirs dirs = local_dirs_from_env();

    fs::path chosen_folder(const char* disk = "disk")
    {
        auto folder = env.root() / disk / "Quendry local copy";
        return folder;
    }
};

TEST_F(DeleteCopyTest, NothingThereIsNoFailure)
{
    // With nothing on disk, deleting counts as success and must not create the copy root or a
    // config file.
    EXPECT_TRUE(delete_copy(open_any_copy(dirs), false));
    EXPECT_FALSE(fs::exists(dirs.copy_root));
    EXPECT_FALSE(fs::exists(dirs.config_dir / "local-data.json"));
}

TEST_F(DeleteCopyTest, RemovesTheCopyAndEveryLeftoverOfItsNamespace)
{
    auto fixture = test::write_fixture_copy({.datasets = {{"a", "a.json", "{}"}}});
    // Left by an interrupted write, a cut-off move and a refresh.
    for (auto name : {OLD_GEN, OLD_GEN + ".moving", NS + "-incoming"})
        fs::create_directories(dirs.copy_root / name / "inner");
    // Not this namespace's, not the writer's form: stays.
    auto other = "fedcba9876543210fedcba98-aaaaaaaaaaaaaaaa";
    for (std::string name : {other, "keep-me"})
        fs::create_directories(dirs.copy_root / name);

    ASSERT_TRUE(delete_copy(open_copy(dirs, NS), false));
    // Only the two unrelated entries remain: the generation, `current.json` and the three
    // leftovers of `NS` are all removed.
    EXPECT_EQ(test::list_dir(dirs.copy_root), (std::vector<std::string> {other, "keep-me"}));
}

TEST_F(DeleteCopyTest, ChosenFolderOnAnUnpluggedDisk)
{
    auto folder = chosen_folder();
    test::write_fixture_copy({.location = folder.string()});
    fs::remove_all(folder);

    // The copy's folder is gone, so deletion fails and names the chosen folder in its error.
    auto result = delete_copy(open_any_copy(dirs), false);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().path, folder);
    EXPECT_EQ(localdata::describe_remove_failure(result.error()),
        "could not remove " + folder.string() + ": chosen home is unavailable");
    // `current.json` in the default root is still removed even though the chosen folder failed.
    EXPECT_FALSE(fs::exists(dirs.copy_root / "current.json"));
}

TEST_F(DeleteCopyTest, RemovingTheChosenFolderOnlyWhenEmpty)
{
    for (bool other_files : {false, true}) {
        auto folder = chosen_folder(other_files ? "busy" : "empty");
        test::write_fixture_copy({.location = folder.string()});
        if (other_files) test::write_file(folder / "mine.txt", "x");
        // With the flag set, the chosen folder is removed only when the copy was its sole content;
        // a user's file keeps it in place.
        ASSERT_TRUE(delete_copy(open_any_copy(dirs), true));
        EXPECT_EQ(fs::exists(folder), other_files);
        if (other_files) {
            EXPECT_EQ(test::list_dir(folder), std::vector<std::string> {"mine.txt"});
        }
    }
}

TEST_F(DeleteCopyTest, WhichRetireEntriesMayBeCleaned)
{
    auto root = dirs.copy_root;
    auto current = chosen_folder("now");
    auto old = chosen_folder("old");
    struct Case {
        const char* what;
        localdata::Retire entry;
        std::optional<fs::path> base;
    } cases[] = {
        {"an old chosen folder", {old.string(), OLD_GEN}, old},
        {"the default root", {root.string(), OLD_GEN}, root},
        {"another namespace", {old.string(), "fedcba9876543210fedcba98-aaaaaaaaaaaaaaaa"}, std::nullopt},
        {"a loose generation", {old.string(), NS + "-AAAAAAAAAAAAAAAA"}, std::nullopt},
        {"a traversing generation", {old.string(), NS + "-/../../etc/xx"}, std::nullopt},
        {"a relative base", {"disk/Quendry local copy", OLD_GEN}, std::nullopt},
        {"a dotted base", {(env.root() / "x/../Quendry local copy").string(), OLD_GEN}, std::nullopt},
        {"another folder name", {(env.root() / "Documents").string(), OLD_GEN}, std::nullopt},
        {"the folder in use", {current.string(), OLD_GEN}, std::nullopt},
        {"the folder in use, with a slash", {current.string() + "/", OLD_GEN}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(retired_copy_base(c.entry, NS, root, current), c.base) << c.what;
}

TEST_F(DeleteCopyTest, RetiredCopyInTheDefaultRoot)
{
    auto folder = chosen_folder();
    test::write_fixture_copy({.location = folder.string()});
    for (auto name : {OLD_GEN, OLD_GEN + ".moving", NS + "-incoming", std::string("unrelated")})
        fs::create_directories(dirs.copy_root / name);
    auto copy = open_copy(dirs, NS);
    // The retire entry points at the default root while the live copy sits in the chosen folder.
    // The old generation and its `.moving` and `-incoming` leftovers go, while `current.json` and
    // unrelated entries stay.
    ASSERT_TRUE(remove_retired_copy({dirs.copy_root.string(), OLD_GEN}, NS, copy.place));
    EXPECT_EQ(test::list_dir(dirs.copy_root), (std::vector<std::string> {"current.json", "unrelated"}));
}

TEST_F(DeleteCopyTest, SignOutForgetsTheFactsAndKeepsTheSwitches)
{
    auto folder = chosen_folder();
    test::write_fixture_copy({.location = folder.string()});
    auto record = storage::local_data_entry_str(dirs.config_dir, NS);
    record.files = 4;
    record.synced_at = "then";
    record.retire = localdata::Retire {dirs.copy_root.string(), OLD_GEN};
    // Fills in synced facts (file count, sync time, a retire entry) so that the sign-out below has
    // something to forget.
    ASSERT_TRUE(storage::update_local_data_entry(dirs.config_dir, NS, [&](auto& entry) { entry = record; }));

    // A false result means no failure. The pointer file and the generation in the chosen folder
    // are both gone afterwards.
    EXPECT_FALSE(sign_out_local_copy());
    EXPECT_FALSE(fs::exists(dirs.copy_root / "current.json"));
    EXPECT_FALSE(fs::exists(folder / GEN));
    auto after = storage::local_data_entry_str(dirs.config_dir, NS);
    EXPECT_TRUE(after.copy_enabled);
    EXPECT_TRUE(after.mcp_enabled);
    EXPECT_EQ(after.location, folder.string());
    EXPECT_FALSE(after.files);
    EXPECT_FALSE(after.retire);
}

TEST_F(DeleteCopyTest, SignOutWithAFailureStillForgets)
{
    auto folder = chosen_folder();
    test::write_fixture_copy({.location = folder.string()});
    auto record = storage::local_data_entry_str(dirs.config_dir, NS);
    record.files = 4;
    ASSERT_TRUE(storage::update_local_data_entry(dirs.config_dir, NS, [&](auto& entry) { entry = record; }));
    fs::remove_all(folder);

    // Removing the vanished chosen folder fails and is reported, yet the record's file count is
    // still cleared.
    EXPECT_TRUE(sign_out_local_copy());
    EXPECT_FALSE(storage::local_data_entry_str(dirs.config_dir, NS).files);
}

TEST_F(DeleteCopyTest, SignOutWithoutACopyChangesNothing)
{
    test::write_local_data(dirs.config_dir, R"({")" + NS + R"(":{"copy_enabled":true,"files":2}})");
    auto before = test::read_file(dirs.config_dir / "local-data.json");
    EXPECT_FALSE(sign_out_local_copy());
    // Without a copy, the config file must stay byte for byte the same, not just equal in content.
    EXPECT_EQ(test::read_file(dirs.config_dir / "local-data.json"), before);

    // A current.json of the signed-out namespace changes no record either.
    fs::create_directories(dirs.copy_root);
    test::write_private(dirs.copy_root / "current.json",
        serialize_current({.schemaVersion = 1, .namespace_ = "signed-out-0011223344556677", .updatedAt = "t"}));
    EXPECT_FALSE(sign_out_local_copy());
    // The stray `current.json` is removed, but because no record exists for its namespace, the
    // config file stays untouched.
    EXPECT_FALSE(fs::exists(dirs.copy_root / "current.json"));
    EXPECT_EQ(test::read_file(dirs.config_dir / "local-data.json"), before);
}

} // namespace
