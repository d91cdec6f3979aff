#include "localdata/export/copy/relocate/stage.hpp"

#include "localdata/export/copy/file_read.hpp"
#include "localdata/export/copy/records.hpp"
#include "localdata/export/copy/relocate/disk.hpp"
#include "localdata/mcp/tools/row_index.hpp"
#include "localdata/remove_tree.hpp"
#include "storage/atomic_writer.hpp"
#include "storage/private_dir.hpp"

#include <cerrno>
#include <cstdio>
#include <vector>

namespace quendry::localdata::export_::copy::relocate {

namespace {

// The files of the generation as its manifest lists them; none when a
// listed name is not one the writer would have made.
std::optional<std::vector<std::string>> names_to_copy(const Manifest& manifest)
{
    std::vector<std::string> names;
    for (const auto& dataset : manifest.datasets) {
        if (!is_dataset_file_name(dataset.file)) return std::nullopt;
        names.push_back(dataset.file);
    }
    if (manifest.profile) {
        if (manifest.profile->file != "profile.json") return std::nullopt;
        names.push_back(manifest.profile->file);
    }
    names.emplace_back("manifest.json");
    return names;
}

RelocateFailure stage(const RelocationPlan& plan, const MoveTicket& ticket, const core::CancelToken& cancel)
{
    if (!plan.generation) return RelocateFailure::Done;
    const auto& generation = *plan.generation;
    auto source = plan.from.folder / generation;
    auto staging = plan.to.folder / (generation + ".moving");
    auto final_dir = plan.to.folder / generation;

    auto bytes = read_whole_file(source / "manifest.json");
    if (!bytes) return classify_io_error(bytes.error());
    auto manifest = parse_manifest_v1(*bytes);
    if (!manifest) return RelocateFailure::CopyFailed;
    auto names = names_to_copy(*manifest);
    if (!names) return RelocateFailure::CopyFailed;
    auto owned = storage::OwnedFolder::open(staging);
    if (!owned) return classify_io_error(owned.error());

    for (const auto& name : *names) {
        if (ticket.stale()) {
            (void)remove_tree(staging);
            return RelocateFailure::Changed;
        }
        if (cancel.cancelled()) return RelocateFailure::Changed;
        if (auto copied = copy_private_file(source, staging, name); copied != RelocateFailure::Done) return copied;
    }
    if (auto modes = check_private_modes(staging, *names); modes != RelocateFailure::Done) return modes;
    // The copied files are new files, which the old indexes no longer
    // describe; new ones are made for them.
    std::vector<std::string> datasets;
    for (const auto& dataset : manifest->datasets)
        datasets.push_back(dataset.file);
    mcp::write_row_indexes(staging, datasets);
    storage::sweep_stale_temporaries(staging);
    if (auto synced = owned->flush(); !synced) return classify_io_error(synced.error());
    if (std::rename(staging.c_str(), final_dir.c_str()) != 0) {
        return classify_io_error(storage::IoError::from_errno(errno));
    }
    if (auto synced = storage::fsync_path(plan.to.folder); !synced) return classify_io_error(synced.error());
    return RelocateFailure::Done;
}

} // namespace

MoveStaged stage_relocation_task(RelocationPlan plan, MoveTicket ticket, const core::CancelToken& cancel)
{
    auto outcome = stage(plan, ticket, cancel);
    return MoveStaged {std::move(plan), outcome, std::move(ticket)};
}

} // namespace quendry::localdata::export_::copy::relocate
