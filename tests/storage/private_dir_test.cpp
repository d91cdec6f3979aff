#include "storage/private_dir.hpp"

#include "support/temp_env.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quendry;

namespace {

unsigned mode_of(const std::filesystem::path& p)
{
    struct stat st {};
    stat(p.c_str(), &st);
    return st.st_mode & 0777;
}

class PrivateDirTest : public quendry::test::IsolatedTest { };

} // namespace

TEST_F(PrivateDirTest, SecureDirCreatesParentsAndTightensMode)
{
    auto path = env.root() / "a" / "b";
    ASSERT_TRUE(storage::secure_dir(path));
    EXPECT_EQ(mode_of(path), 0700u);
    std::filesystem::permissions(path, std::filesystem::perms(0755));
    ASSERT_TRUE(storage::secure_dir(path));
    EXPECT_EQ(mode_of(path), 0700u);
}

TEST_F(PrivateDirTest, SecureChildDir)
{
    auto parent = env.root() / "p";
    auto missing = storage::secure_child_dir(parent, "c");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, storage::IoErrorKind::NotFound);
    EXPECT_EQ(missing.error().message, "secure_child_dir: parent " + parent.string() + " is missing");

    std::filesystem::create_directories(parent);
    auto child = storage::secure_child_dir(parent, "c");
    ASSERT_TRUE(child);
    EXPECT_EQ(*child, parent / "c");
    quendry::test::write_file(*child / "kept", "data");
    ASSERT_TRUE(storage::secure_child_dir(parent, "c"));
    EXPECT_EQ(quendry::test::read_file(*child / "kept"), "data");
}

TEST_F(PrivateDirTest, SecureExistingDirRefusesLinksAndFiles)
{
    auto real = env.root() / "real";
    std::filesystem::create_directories(real);
    std::filesystem::permissions(real, std::filesystem::perms(0750));
    ASSERT_TRUE(storage::secure_existing_dir(real));
    EXPECT_EQ(mode_of(real), 0700u);

    auto link = env.root() / "link";
    std::filesystem::create_directory_symlink(real, link);
    auto linked = storage::secure_existing_dir(link);
    ASSERT_FALSE(linked);
    EXPECT_EQ(linked.error().kind, storage::IoErrorKind::InvalidInput);
    EXPECT_EQ(linked.error().message, "secure_existing_dir: " + link.string() + " is a symlink");

    auto file = env.root() / "file";
    quendry::test::write_file(file, "");
    auto plain = storage::secure_existing_dir(file);
    ASSERT_FALSE(plain);
    EXPECT_EQ(plain.error().message, "secure_existing_dir: " + file.string() + " is not a directory");

    auto absent = storage::secure_existing_dir(env.root() / "absent");
    ASSERT_FALSE(absent);
    EXPECT_EQ(absent.error().kind, storage::IoErrorKind::NotFound);
}

TEST_F(PrivateDirTest, FsyncPathWorksOnFoldersAndReportsMissingOnes)
{
    EXPECT_TRUE(storage::fsync_path(env.root()));
    EXPECT_FALSE(storage::fsync_path(env.root() / "absent"));
}
