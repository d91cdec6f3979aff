/*
 * Writes a new generation of the local copy and makes it current. write_generation fills a freshly
 * named folder with the extracted archive, profile.json, manifest.json and row indexes, flushes
 * it, then switches current.json in the root to it through write_current. The generation it
 * replaced is removed from its own namespace's place afterwards. PartialGeneration removes the new
 * folder on any return before the switch, and folders left by killed writes are swept at the end.
 */
#include "localdata/export/copy/plan.hpp"

#include "localdata/export/copy/claim.hpp"
#include "localdata/export/copy/open.hpp"
#include "localdata/export/copy/record_io.hpp"
#include "localdata/mcp/tools/row_index.hpp"
#include "localdata/remove_tree.hpp"
#include "storage/atomic_writer.hpp"
#include "storage/local_data.hpp"
#include "storage/private_dir.hpp"

#include <unistd.h>

#include <algorithm>
#include <ranges>

namespace quendry::localdata::export_::copy {

namespace {

// Removes a generation folder that never became current; whatever fails
// here is dropped, the write's own failure is what gets reported.
struct PartialGeneration {
    std::filesystem::path dir;
    bool keep = false;
    ~PartialGeneration()
    {
        // keep is set only after current.json names the folder, so an early return removes the
        // half-made generation.
        if (!keep && !dir.empty()) (void)remove_tree(dir);
    }
};

std::vector<std::filesystem::path> components(const std::filesystem::path& path)
{
    std::vector<std::filesystem::path> out;
    for (const auto& part : path) {
        // std::filesystem yields an empty last element for a trailing separator; dropping empties
        // is what lets same_folder ignore it.
        if (!part.empty()) out.push_back(part);
    }
    return out;
}

// Another namespace's copy that a write removed leaves no facts behind.
void forget_removed_copy(const std::filesystem::path& config_dir, std::string_view namespace_key)
{
    (void)save_record(config_dir, namespace_key, storage::clear_copy_facts(load_record(config_dir, namespace_key)));
}

} // namespace

bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b)
{
    return std::ranges::equal(components(a), components(b));
}

std::string copy_error_text(const CopyWriteError& error)
{
    switch (error.kind) {
    case CopyWriteError::Kind::SignedOut:
        return "no account is signed in";
    case CopyWriteError::Kind::Export:
        return extract_error_text(error.extract);
    case CopyWriteError::Kind::Write:
        return "could not write the local copy to disk";
    }
    // Reached only for a kind value outside the three cases.
    return "could not write the local copy to disk";
}

TempFileGuard::~TempFileGuard()
{
    // A moved-from guard holds an empty path and deletes nothing.
    if (!path_.empty()) ::unlink(path_.c_str());
}

storage::IoResult<ArchiveFile> create_archive_file(const std::filesystem::path& staging, mode_t mode)
{
    auto temp = storage::create_unique_temp(staging, "archive", mode);
    if (!temp) return std::unexpected(temp.error());
    ::close(temp->fd);
    return ArchiveFile {temp->path, TempFileGuard(temp->path)};
}

storage::IoResult<Profile> write_profile(
    const std::filesystem::path& generation_dir, std::string_view profile, std::string_view synced_at)
{
    if (auto written = storage::write_atomic(
            generation_dir, generation_dir / "profile.json", profile, 0600, storage::FolderUse::Owned);
        !written) {
        return std::unexpected(written.error());
    }
    // The profile's file is named relative to the generation folder, with its size in bytes.
    return Profile {.file = "profile.json", .bytes = profile.size(), .syncedAt = std::string(synced_at)};
}

storage::IoResult<> write_manifest(const std::filesystem::path& generation_dir, const Manifest& manifest)
{
    return storage::write_atomic(generation_dir, generation_dir / "manifest.json", serialize_manifest(manifest), 0600,
        storage::FolderUse::Owned);
}

storage::IoResult<> write_current(
    const std::filesystem::path& root, std::string_view generation, std::string_view synced_at)
{
    // The root is secured before current.json is replaced; the record's namespace member carries
    // the generation name, not the namespace key.
    if (auto secured = storage::secure_dir(root); !secured) return secured;
    Current current {.schemaVersion = 1, .namespace_ = std::string(generation), .updatedAt = std::string(synced_at)};
    return storage::write_atomic(root, root / "current.json", serialize_current(current), 0600);
}

storage::IoResult<> remove_generation(const std::filesystem::path& folder, std::string_view generation)
{
    if (auto removed = remove_tree(folder / std::string(generation)); !removed) {
        return std::unexpected(removed.error().error);
    }
    return {};
}

std::expected<GenerationOutcome, CopyWriteError> write_generation(const GenerationInputs& in)
{
    auto write_failed = [](storage::IoError error) { return std::unexpected(CopyWriteError::from(std::move(error))); };
    // The key "signed-out" is refused as SignedOut, whose text says no account is signed in.
    if (in.namespace_ == "signed-out") return std::unexpected(CopyWriteError::signed_out());
    const auto& folder = in.place.folder;
    const auto& root = in.place.root;
    if (in.place.chosen) {
        if (auto secured = storage::secure_existing_dir(folder); !secured) return write_failed(secured.error());
    }

    // Only a name of the writer's own form ever becomes a removal path.
    std::optional<std::string> previous;
    // Read before anything is written, so previous names the generation this write replaces.
    if (auto current = read_current(root); current && is_generation_name(current->namespace_)) {
        previous = std::move(current->namespace_);
    }

    auto generation = new_generation_name(in.namespace_);
    if (!generation) return write_failed(generation.error());
    auto generation_dir = folder / *generation;

    if (auto secured = storage::secure_dir(root); !secured) return write_failed(secured.error());
    auto claim = GenerationClaim::create(folder, *generation);
    if (!claim) return write_failed(claim.error());
    // Set up only after the claim succeeds, so a failed claim removes nothing.
    PartialGeneration partial {generation_dir};
    auto owned = storage::OwnedFolder::open(generation_dir);
    if (!owned) return write_failed(owned.error());

    auto extraction = extract_archive(in.archive, generation_dir, in.synced_at);
    // Extraction failures become Export errors with their own text; every other failure here is a
    // Write error.
    if (!extraction) return std::unexpected(CopyWriteError::from(extraction.error()));
    auto profile = write_profile(generation_dir, in.profile, in.synced_at);
    if (!profile) return write_failed(profile.error());

    Manifest manifest {.schemaVersion = 1,
        .namespace_ = *generation,
        .appVersion = in.app_version,
        .syncedAt = in.synced_at,
        .datasets = std::move(extraction->datasets),
        .profile = *profile};
    if (auto written = write_manifest(generation_dir, manifest); !written) return write_failed(written.error());
    // Before the switch, so the generation is whole when readers first see it.
    std::vector<std::string> files;
    for (const auto& dataset : manifest.datasets)
        files.push_back(dataset.file);
    mcp::write_row_indexes(generation_dir, files);
    // The folder is this write's alone and no reader knows it yet: one
    // flush and one sweep after its last file do what one after each would.
    // A file the disk lost fails the write here, before the switch, so the
    // previous copy stays current.
    storage::sweep_stale_temporaries(generation_dir);
    if (auto flushed = owned->flush(); !flushed) return write_failed(flushed.error());

    // When the copy lives outside the root, the new folder and the folder holding it are synced on
    // their own before current.json in the root names them.
    if (!same_folder(folder, root)) {
        if (auto synced = storage::fsync_path(generation_dir); !synced) return write_failed(synced.error());
        if (auto synced = storage::fsync_path(folder); !synced) return write_failed(synced.error());
    }
    if (auto switched = write_current(root, *generation, in.synced_at); !switched) {
        return write_failed(switched.error());
    }
    // From here the new generation stays current whatever fails later.
    partial.keep = true;

    // A generation equal to the new one is never removed; previous may belong to another namespace
    // and is removed from that namespace's place.
    if (previous && *previous != *generation) {
        auto previous_ns = *generation_namespace(*previous);
        if (auto place = place_of_generation(root, in.config_dir, *previous)) {
            // This failure is reported although the switch has already happened.
            if (auto removed = remove_generation(place->folder, *previous); !removed) {
                return write_failed(removed.error());
            }
            // The other namespace's record loses its copy facts; a failure to save that is
            // dropped.
            if (previous_ns != in.namespace_) forget_removed_copy(in.config_dir, previous_ns);
        }
    }

    // Writes that were killed part-way left their folders behind; nothing
    // else ever removes them.
    sweep_abandoned_generations(root, folder, in.namespace_, *generation);

    // For example a 200-byte profile and datasets of 1000 and 3000 bytes give 4200 bytes.
    std::uint64_t bytes = profile->bytes;
    for (const auto& dataset : manifest.datasets)
        bytes += dataset.bytes;
    return GenerationOutcome {.generation = std::move(*generation),
        .files = manifest.datasets.size(),
        .bytes = bytes,
        .skipped = extraction->skipped};
}

} // namespace quendry::localdata::export_::copy
