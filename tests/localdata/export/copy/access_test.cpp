/*
 * Tests the read path for a synced local copy: opening the copy's current manifest, reading single
 * dataset files, and locating a copy for the settings screen. Each test builds a copy with `make`,
 * which writes fixture files into the isolated environment. It then alters one thing on disk
 * (config JSON, `current.json`, `manifest.json`, permission bits, symlinks or folder names) and
 * checks the error kind or message that comes back. `open_current_manifest` and
 * `read_dataset_json` are the guarded reader paths. `open_copy`, `open_any_copy` and
 * `place_of_generation` only report where a copy is and whether its folder exists.
 */
#include "localdata/export/copy/access.hpp"
#include "localdata/export/copy/open.hpp"

#include "copy_fixture.hpp"
#include "support/temp_env.hpp"

#include <gtest/gtest.h>

using namespace quendry;
using namespace quendry::localdata::export_::copy;
namespace fs = std::filesystem;

namespace {

class CopyAccessTest : public test::IsolatedTest {
protected:
    // Builds a fixture copy; a spec without datasets gets one `sleep.json` dataset, which the
    // tests below read back or link to.
    test::FixtureCopy make(test::CopySpec spec = {})
    {
        if (spec.datasets.empty()) spec.datasets = {{"sleep", "sleep.json", R"({"rows":[{"ts":"2026-07-01"}]})"}};
        return test::write_fixture_copy(spec);
    }
};

CopyAccessKind kind_of(const CopyAccess<OpenedCopy>& r)
{
    EXPECT_FALSE(r.has_value());
    // `EXPECT_FALSE` above already reports an unexpected success; `Failed` is then returned so the
    // caller's kind comparison also fails, instead of reading `error()` from a value.
    return r ? CopyAccessKind::Failed : r.error().kind;
}

} // namespace

TEST_F(CopyAccessTest, OpensTheCurrentManifest)
{
    auto copy = make();
    // With the default fixture the manifest lists exactly the one `sleep.json` dataset, so its
    // size must be 1.
    auto opened = open_current_manifest(copy.dirs);
    ASSERT_TRUE(opened) << opened.error().message;
    EXPECT_EQ(opened->generation, copy.generation);
    ASSERT_EQ(opened->manifest.datasets.size(), 1u);
    auto rows = read_dataset_json(copy.dirs, copy.generation, "sleep.json");
    ASSERT_TRUE(rows);
    EXPECT_EQ((*rows)["rows"][0]["ts"], "2026-07-01");
}

TEST_F(CopyAccessTest, RefusalsBeforeAnyData)
{
    // Nothing has been written yet in this fresh environment, so the refusal must be `NotSynced`
    // and not a parse or permission error.
    auto dirs = local_dirs_from_env();
    EXPECT_EQ(kind_of(open_current_manifest(dirs)), CopyAccessKind::NotSynced);

    // A copy exists on disk but its config entry turns the agent switch off; that is `NotEnabled`,
    // not `NotSynced`.
    auto copy = make({.mcp_enabled = false});
    EXPECT_EQ(kind_of(open_current_manifest(copy.dirs)), CopyAccessKind::NotEnabled);

    // No entry for the namespace, a repeated key, or a mistyped switch: agents may not read.
    for (const char* data : {R"({})", R"({"0123456789abcdef01234567":{"mcp_enabled":true,"mcp_enabled":true}})",
             R"({"0123456789abcdef01234567":{"mcp_enabled":"true"}})",
             R"({"0123456789abcdef01234567":{"mcp_enabled":true,"retire":{"base":"/x"}}})"}) {
        // The hex key is the fixture's namespace entry, as `OpenCopyForSettings` shows when it
        // reads it back through `FIXTURE_NAMESPACE`.
        test::write_local_data(copy.dirs.config_dir, data);
        EXPECT_EQ(kind_of(open_current_manifest(copy.dirs)), CopyAccessKind::NotEnabled) << data;
    }
}

TEST_F(CopyAccessTest, CurrentAndManifestFailures)
{
    auto copy = make();
    // A `current.json` with schemaVersion 2 is reported with a message as a non-version-1
    // document; unlike the manifest below, it never gets the `FormatVersion` kind.
    test::write_private(copy.dirs.copy_root / "current.json",
        R"({"schemaVersion":2,"namespace":")" + copy.generation + R"(","updatedAt":"t"})");
    auto r = open_current_manifest(copy.dirs);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "current.json is not a version-1 document");

    struct Case {
        std::string manifest;
        CopyAccessKind kind;
        std::string message;
        // Stays 0 for every case except the `FormatVersion` one, which reports the version it
        // found.
        std::uint32_t found = 0;
    };
    const Case cases[] = {
        {"{", CopyAccessKind::Failed, "manifest.json is not readable JSON"},
        {R"({"schemaVersion":"1"})", CopyAccessKind::Failed, "manifest.json carries no schemaVersion"},
        {R"({"schemaVersion":2})", CopyAccessKind::FormatVersion, "", 2},
        {R"({"schemaVersion":1,"namespace":"g","appVersion":"a","syncedAt":"s"})", CopyAccessKind::Failed,
            "manifest.json is not a version-1 document"},
    };
    // A fresh fixture replaces the one whose `current.json` was just broken, so these cases fail
    // on the manifest alone.
    copy = make();
    for (auto& c : cases) {
        test::write_private(copy.gen_dir / "manifest.json", c.manifest);
        auto m = open_current_manifest(copy.dirs);
        ASSERT_FALSE(m) << c.manifest;
        EXPECT_EQ(m.error().kind, c.kind) << c.manifest;
        EXPECT_EQ(m.error().message, c.message);
        EXPECT_EQ(m.error().found, c.found);
    }
    // The agent road reads manifest.json leniently: a repeated key keeps its last value.
    test::write_private(copy.gen_dir / "manifest.json",
        R"({"schemaVersion":7,"schemaVersion":1,"namespace":"g","appVersion":"a","syncedAt":"s","datasets":[]})");
    // The last value, 1, wins over 7; under a first-wins reading the manifest would be refused as
    // version 7.
    EXPECT_TRUE(open_current_manifest(copy.dirs));
}

TEST_F(CopyAccessTest, PermissionBits)
{
    auto copy = make();
    // Group and other read bits on the manifest file are enough for a refusal.
    fs::permissions(copy.gen_dir / "manifest.json", fs::perms(0644));
    EXPECT_EQ(kind_of(open_current_manifest(copy.dirs)), CopyAccessKind::UnsafePermissions);
    fs::permissions(copy.gen_dir / "manifest.json", fs::perms(0600));
    // Group bits on the generation directory are refused too, even with the file back at 0600.
    fs::permissions(copy.gen_dir, fs::perms(0750));
    EXPECT_EQ(kind_of(open_current_manifest(copy.dirs)), CopyAccessKind::UnsafePermissions);
    fs::permissions(copy.gen_dir, fs::perms(0700));
    fs::permissions(copy.gen_dir / "sleep.json", fs::perms(0640));
    // `read_dataset_json` checks the dataset file's own bits separately, so 0640 on `sleep.json`
    // fails here although the manifest opens.
    auto r = read_dataset_json(copy.dirs, copy.generation, "sleep.json");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, CopyAccessKind::UnsafePermissions);
}

TEST_F(CopyAccessTest, ChosenFolder)
{
    auto chosen = env.root() / "disk" / "Quendry local copy";
    auto copy = make({.location = chosen.string()});
    ASSERT_TRUE(open_current_manifest(copy.dirs));

    // The chosen folder itself must also be owner-only; 0755 is refused just like a generation
    // directory.
    fs::permissions(chosen, fs::perms(0755));
    EXPECT_EQ(kind_of(open_current_manifest(copy.dirs)), CopyAccessKind::UnsafePermissions);

    fs::rename(chosen, env.root() / "disk" / "moved");
    // Once the chosen path no longer exists, the kind is `FolderUnavailable` rather than a
    // permission refusal.
    EXPECT_EQ(kind_of(open_current_manifest(copy.dirs)), CopyAccessKind::FolderUnavailable);

    fs::permissions(env.root() / "disk" / "moved", fs::perms(0700));
    // A directory symlink at the chosen path, even to an owner-only folder, is still refused as
    // unsafe; the link does not stand in for the folder.
    fs::create_directory_symlink(env.root() / "disk" / "moved", chosen);
    EXPECT_EQ(kind_of(open_current_manifest(copy.dirs)), CopyAccessKind::UnsafePermissions);

    test::write_local_data(
        copy.dirs.config_dir, R"({"0123456789abcdef01234567":{"mcp_enabled":true,"location":"/elsewhere/Other"}})");
    // The config now names another location; only the message is checked, and the copy under the
    // old path is not used.
    auto r = open_current_manifest(copy.dirs);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "location is not a valid folder");
}

TEST_F(CopyAccessTest, DatasetLinksStayInsideTheGeneration)
{
    auto copy = make();
    auto outside = env.root() / "secret.json";
    test::write_private(outside, R"({"rows":[{"secret":1}]})");
    fs::create_symlink(outside, copy.gen_dir / "escape.json");
    auto escaped = read_dataset_json(copy.dirs, copy.generation, "escape.json");
    ASSERT_FALSE(escaped);
    // An absolute link to a file outside the generation is refused after resolving, with the
    // entry's name quoted in the message.
    EXPECT_EQ(escaped.error().message, "refusing 'escape.json', which resolves outside the local copy");

    // A neighbouring generation whose name extends this one is outside too.
    auto sibling = copy.folder / (copy.generation + "0");
    fs::create_directory(sibling);
    test::write_private(sibling / "n.json", "{}");
    // The relative link climbs out and into `<generation>0`. A containment check that only
    // compares path text as a prefix would wrongly accept it.
    fs::create_symlink("../" + sibling.filename().string() + "/n.json", copy.gen_dir / "sib.json");
    EXPECT_FALSE(read_dataset_json(copy.dirs, copy.generation, "sib.json"));

    // A link that resolves to another file inside the same generation is allowed.
    fs::create_symlink("sleep.json", copy.gen_dir / "alias.json");
    auto inside = read_dataset_json(copy.dirs, copy.generation, "alias.json");
    ASSERT_TRUE(inside);
    EXPECT_TRUE(inside->contains("rows"));

    // Parent references, subfolders and a name without the `.json` ending are all rejected before
    // any lookup, with one shared message.
    for (const char* bad : {"../secret.json", "sleep.txt", "sub/sleep.json"}) {
        auto r = read_dataset_json(copy.dirs, copy.generation, bad);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message, "refusing a manifest entry that is not a plain filename");
    }
    auto missing = read_dataset_json(copy.dirs, copy.generation, "gone.json");
    ASSERT_FALSE(missing);
    // A plain name that is not on disk is reported as `NotSynced`, not as a failure.
    EXPECT_EQ(missing.error().kind, CopyAccessKind::NotSynced);
    test::write_private(copy.gen_dir / "broken.json", "{");
    EXPECT_EQ(read_dataset_json(copy.dirs, copy.generation, "broken.json").error().message,
        "broken.json is not readable JSON");
}

TEST_F(CopyAccessTest, GenerationNameFromCurrentNeverLeavesTheCopy)
{
    // A current.json naming a folder outside the copy, with an entry that
    // would let agents read it, is refused before any path is built.
    auto copy = make();
    auto outside = env.root() / "outside";
    fs::create_directories(outside / "x-00112233445566ff");
    std::string evil = "../../../outside/x-00112233445566ff";
    test::write_private(
        copy.dirs.copy_root / "current.json", R"({"schemaVersion":1,"namespace":")" + evil + R"(","updatedAt":"t"})");
    // The config entry is keyed to match the part of the hostile generation before its final `-`,
    // so an agent switch would be on if that name were accepted.
    test::write_local_data(copy.dirs.config_dir, R"({"../../../outside/x":{"mcp_enabled":true}})");
    auto r = open_current_manifest(copy.dirs);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "current.json names a malformed generation");
    // The lower-level `read_copy_json` also refuses the same generation name.
    EXPECT_FALSE(read_copy_json(copy.dirs, evil, "profile.json"));

    auto any = open_any_copy(copy.dirs);
    // `open_any_copy` ignores the malformed name as well, so no folder is offered for deletion.
    EXPECT_FALSE(any.generation);
    EXPECT_FALSE(existing_copy_folder(any));
}

TEST_F(CopyAccessTest, OpenCopyForSettings)
{
    auto dirs = local_dirs_from_env();
    // Before any copy exists, both lookups return no generation instead of failing.
    auto empty = open_copy(dirs, test::FIXTURE_NAMESPACE);
    EXPECT_FALSE(empty.generation);
    EXPECT_FALSE(open_any_copy(dirs).generation);

    auto copy = make();
    auto mine = open_copy(copy.dirs, test::FIXTURE_NAMESPACE);
    EXPECT_EQ(mine.generation, copy.generation);
    EXPECT_TRUE(mine.folder_exists);
    EXPECT_EQ(existing_copy_folder(mine), copy.gen_dir);

    // A namespace with no copy yields no generation, even though another namespace's copy is
    // present.
    auto other = open_copy(copy.dirs, "ffffffffffffffffffffffff");
    EXPECT_FALSE(other.generation);
    auto any = open_any_copy(copy.dirs);
    // `open_any_copy` picks the namespace named by `current.json` when none is given.
    EXPECT_EQ(any.namespace_, test::FIXTURE_NAMESPACE);
    EXPECT_EQ(any.generation, copy.generation);

    test::write_local_data(copy.dirs.config_dir,
        R"({"0123456789abcdef01234567":{"location":"/not/valid","retire":{"base":"/b","generation":"g"}}})");
    // For settings, an unusable location is still reported as the chosen place, with
    // `folder_exists` false, and the retire entry is parsed alongside it.
    auto fallback = open_copy(copy.dirs, test::FIXTURE_NAMESPACE);
    EXPECT_EQ(fallback.place.folder, fs::path("/not/valid"));
    EXPECT_TRUE(fallback.place.chosen);
    EXPECT_FALSE(fallback.folder_exists);
    ASSERT_TRUE(fallback.retire);
    EXPECT_EQ(fallback.retire->base, "/b");
}

TEST_F(CopyAccessTest, DirectoriesFromTheEnvironment)
{
    auto dirs = local_dirs_from_env();
    EXPECT_EQ(dirs.copy_root, env.data_home() / "quendry" / "localdata");
    EXPECT_EQ(dirs.config_dir, env.config_home() / "quendry");
    // An empty `XDG_DATA_HOME` is treated as unset, so the root falls back to
    // `$HOME/.local/share`.
    env.set("XDG_DATA_HOME", "");
    EXPECT_EQ(local_dirs_from_env().copy_root, env.home() / ".local" / "share" / "quendry" / "localdata");
    env.set("HOME", std::nullopt);
    env.set("XDG_CONFIG_HOME", std::nullopt);
    // `XDG_DATA_HOME` is still empty here, so with `HOME` and `XDG_CONFIG_HOME` gone there is
    // nothing left to build either path from, and both come back empty.
    auto none = local_dirs_from_env();
    EXPECT_TRUE(none.copy_root.empty());
    EXPECT_TRUE(none.config_dir.empty());
}

TEST_F(CopyAccessTest, PlaceOfGeneration)
{
    auto chosen = env.root() / "Quendry local copy";
    auto copy = make({.location = chosen.string()});
    auto place = place_of_generation(copy.dirs.copy_root, copy.dirs.config_dir, copy.generation);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->folder, chosen);
    auto other
        = place_of_generation(copy.dirs.copy_root, copy.dirs.config_dir, "ffffffffffffffffffffffff-0011223344556677");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->folder, copy.dirs.copy_root);
    EXPECT_FALSE(other->chosen);
}
