// A disk that loses the files of a new generation while they are written
// back, and another program's syncfs that collects that error before the
// writer flushes: the write still fails and the previous copy stays. A
// program of its own: it watches every folder listing, and it mounts disks
// in a mount namespace of its own.
#include "localdata/export/copy/open.hpp"
#include "localdata/export/copy/relocate/disk.hpp"
#include "localdata/export/copy/relocate/stage.hpp"
#include "localdata/export/refresh.hpp"

#include "copy_fixture.hpp"
#include "support/export_archive.hpp"
#include "support/failing_disk.hpp"
#include "support/fake_api.hpp"
#include "support/temp_env.hpp"

#include <gtest/gtest.h>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <mutex>

namespace {

// Before gtest or the fake API start a thread.
[[maybe_unused]] const bool in_private_mounts = quendry::test::enter_private_mount_namespace();

std::mutex fault_mutex;
std::function<void(const std::filesystem::path&)> on_listing;

} // namespace

// Every listing of a folder by name passes here on its way to the C
// library: a writer lists its folder to sweep it just before the flush.
extern "C" DIR* opendir(const char* name)
{
    using Real = DIR* (*)(const char*);
    static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "opendir"));
    std::function<void(const std::filesystem::path&)> hook;
    {
        std::lock_guard lock(fault_mutex);
        hook = on_listing;
    }
    if (hook) hook(name);
    return real(name);
}

using namespace quendry;
using namespace quendry::localdata::export_;
using namespace quendry::localdata::export_::copy;
using namespace quendry::localdata::export_::copy::relocate;
namespace fs = std::filesystem;

namespace {

const std::string DISK_NS = test::FIXTURE_NAMESPACE;

// The fault, once, when the writer lists a finished folder (one that holds
// its manifest) directly in `folder`, other than `spare`: the folder entry
// itself has reached the disk; then the disk fails, another program's
// syncfs (as `sync -f` makes) writes the files back, fails and so collects
// the error, and the disk heals before the writer goes on.
class Fault {
public:
    Fault(const test::FailingDisk& disk, fs::path folder, std::string spare = {})
    {
        std::lock_guard lock(fault_mutex);
        on_listing = [this, &disk, folder = std::move(folder), spare = std::move(spare)](const fs::path& listed) {
            if (fired_ || listed.parent_path() != folder || listed.filename() == spare) return;
            if (!fs::exists(listed / "manifest.json")) return;
            fired_ = true;
            int dir = ::open(listed.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            (void)::fsync(dir);
            ::close(dir);
            disk.fail();
            int other = ::open(disk.mount_point().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            collected_ = ::syncfs(other) != 0;
            ::close(other);
            disk.heal();
        };
    }
    ~Fault()
    {
        std::lock_guard lock(fault_mutex);
        on_listing = nullptr;
    }
    Fault(const Fault&) = delete;
    Fault& operator=(const Fault&) = delete;

    // The fault struck, and the other program's flush saw files lost.
    bool struck() const { return fired_ && collected_; }

private:
    bool fired_ = false;
    bool collected_ = false;
};

// Every file under `root` with its bytes, folders marked.
std::map<std::string, std::string> files_under(const fs::path& root, const std::string& skip = {})
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        auto name = fs::relative(entry.path(), root).string();
        if (!skip.empty() && name.starts_with(skip)) continue;
        files[name] = entry.is_regular_file() ? test::read_file(entry.path()) : "(folder)";
    }
    return files;
}

class FailingDiskTest : public test::IsolatedTest {
protected:
    LocalDirs dirs = local_dirs_from_env();
    std::optional<test::FailingDisk> disk;

    // The disk at `where`, or the reason there is none.
    std::optional<test::DiskRefusal> mount_disk(const fs::path& where)
    {
        auto mounted = test::FailingDisk::mount_at(where, env.root() / "disk-store");
        if (!mounted) return mounted.error();
        disk.emplace(std::move(*mounted));
        return std::nullopt;
    }
};

// Skips the test where this machine cannot make the disk, and fails it where
// the disk should have come up and did not.
#define MOUNT_FAILING_DISK(where)                                                                                      \
    if (auto refused = mount_disk(where)) {                                                                            \
        if (refused->machine_cannot) GTEST_SKIP() << refused->reason;                                                  \
        FAIL() << refused->reason;                                                                                     \
    }

TEST_F(FailingDiskTest, FilesLostAtWriteBackFailTheRefreshAndKeepThePreviousCopy)
{
    MOUNT_FAILING_DISK(dirs.copy_root);
    test::FakeApi api;
    auto archive = env.root() / "fixture.zip";
    test::write_archive(archive, test::standard_export_entries());
    api.script("GET", "/device/profile", {.body = R"({"name":"Robin","handle":"robin"})"});
    api.script("GET", "/device/datasets", {.body = R"({"connectors":[]})"});
    api.script("GET", "/device/export", {.body = test::read_file(archive), .content_type = "application/zip"});
    test::write_local_data(dirs.config_dir, R"({")" + DISK_NS + R"(":{"copy_enabled":true,"mcp_enabled":true}})");
    auto sign_in = std::make_shared<std::atomic<std::uint64_t>>(1);
    auto refresh = [&] {
        auto client = new_client(api.base_url());
        return refresh_local_copy({.client = client,
                                      .credential = core::SecretString("device-credential"),
                                      .dirs = dirs,
                                      .namespace_ = DISK_NS,
                                      .version = "1.9.26",
                                      .sign_in = CounterWatch::of(sign_in),
                                      .request = 3},
            core::CancelToken());
    };

    auto good = refresh();
    ASSERT_TRUE(good.outcome) << good.outcome.error().text;
    const auto staging = DISK_NS + "-incoming";
    const auto before = files_under(dirs.copy_root, staging);

    {
        Fault fault(*disk, dirs.copy_root, good.outcome->generation);
        auto lost = refresh();
        ASSERT_TRUE(fault.struck());
        ASSERT_FALSE(lost.outcome);
        EXPECT_EQ(lost.outcome.error().kind, CopyRefreshError::Kind::Write);
        EXPECT_EQ(lost.outcome.error().text, "could not write the local copy to disk");
    }
    EXPECT_EQ(read_current(dirs.copy_root)->namespace_, good.outcome->generation);
    EXPECT_EQ(files_under(dirs.copy_root, staging), before);

    // The disk works again, and so does the next refresh.
    auto next = refresh();
    ASSERT_TRUE(next.outcome) << next.outcome.error().text;
    EXPECT_EQ(read_current(dirs.copy_root)->namespace_, next.outcome->generation);
}

TEST_F(FailingDiskTest, FilesLostAtWriteBackFailTheMoveAndKeepTheCopyWhereItWas)
{
    auto chosen = env.root() / "usb-stick";
    MOUNT_FAILING_DISK(chosen);
    auto copy = test::write_fixture_copy({.datasets
        = {{"sleep", "sleep.json", R"({"rows":[1,2]})"}, {"heart.rate", "heart.rate.json", R"({"rows":[3]})"}}});
    const auto before = files_under(dirs.copy_root);
    auto prepared = prepare_relocation_target(dirs, DISK_NS, chosen);
    ASSERT_EQ(prepared.kind, PrepareOutcome::Kind::Ready) << relocate_failure_text(prepared.failure);
    const auto& plan = prepared.plan;
    auto request = std::make_shared<std::atomic<std::uint64_t>>(1);
    auto sign_in = std::make_shared<std::atomic<std::uint64_t>>(1);

    Fault fault(*disk, plan.to.folder);
    auto staged
        = stage_relocation_task(plan, {CounterWatch::of(request), CounterWatch::of(sign_in)}, core::CancelToken());
    ASSERT_TRUE(fault.struck());
    // Whichever error the disk gave, the move says it did not finish.
    EXPECT_TRUE(staged.outcome == RelocateFailure::CopyFailed || staged.outcome == RelocateFailure::NoSpace)
        << relocate_failure_text(staged.outcome);
    EXPECT_FALSE(fs::exists(plan.to.folder / copy.generation));
    EXPECT_EQ(files_under(dirs.copy_root), before);
}

} // namespace
