/*
 * Finishes or unwinds a copy move by rewriting the namespace's record in local-data.json. The
 * record's retire member registers a copy folder and generation for removal; each step saves it
 * durably before touching files, and clear_retire_entry drops it only after remove_retired_copy
 * succeeds, so an interrupted run leaves a registration that sweep_retired_copy can finish.
 */
#include "localdata/export/copy/relocate/commit.hpp"

#include "localdata/export/copy/delete.hpp"
#include "localdata/export/copy/open.hpp"
#include "localdata/export/copy/record_io.hpp"
#include "localdata/remove_tree.hpp"

#include <unistd.h>

namespace quendry::localdata::export_::copy::relocate {

namespace {

bool names_staged_copy(const localdata::NamespaceRecord& record, const CopyPlace& place, const std::string& generation)
{
    // True when the record registers, for removal, the copy staged in place's folder with this
    // generation.
    return record.retire
        && *record.retire == localdata::Retire {.base = folder_text(place.folder), .generation = generation};
}

} // namespace

RelocateFailure clear_retire_entry(
    const std::filesystem::path& config_dir, std::string_view namespace_key, localdata::NamespaceRecord record)
{
    record.retire.reset();
    if (auto saved = save_record_durably(config_dir, namespace_key, record); !saved) {
        return classify_io_error(saved.error());
    }
    return RelocateFailure::Done;
}

RelocateFailure commit_relocation(
    const LocalDirs& dirs, std::string_view namespace_key, const RelocationPlan& plan, const MoveTicket& ticket)
{
    // A stale ticket, or a location that no longer matches the move's origin, means the setup
    // changed since the plan.
    if (ticket.stale()) return RelocateFailure::Changed;
    auto record = load_record(dirs.config_dir, namespace_key);
    if (record.location != place_location_text(plan.from)) return RelocateFailure::Changed;

    // With no generation only the location switches; then the origin's staging folder and, when
    // chosen, the origin folder go, and rmdir removes that only if empty.
    if (!plan.generation) {
        record.location = place_location_text(plan.to);
        if (auto saved = save_record_durably(dirs.config_dir, namespace_key, record); !saved) {
            return classify_io_error(saved.error());
        }
        (void)remove_tree(staging_dir(plan.from.folder, namespace_key));
        if (plan.from.chosen) ::rmdir(plan.from.folder.c_str());
        return RelocateFailure::Done;
    }

    const auto& generation = *plan.generation;
    // While staged, retire names the copy in the target so a failed move can undo it; current.json
    // must still name this generation.
    if (!names_staged_copy(record, plan.to, generation)) return RelocateFailure::Changed;
    auto current = read_current(dirs.copy_root);
    if (!current || current->namespace_ != generation) return RelocateFailure::Changed;

    record.location = place_location_text(plan.to);
    // Retire now names the origin, so the new location and the old copy's registration land in one
    // durable save.
    record.retire = localdata::Retire {.base = folder_text(plan.from.folder), .generation = generation};
    if (auto saved = save_record_durably(dirs.config_dir, namespace_key, record); !saved) {
        return classify_io_error(saved.error());
    }
    // From here on the copy lives in the target; the old one is only
    // registered for removal.
    if (!remove_retired_copy(*record.retire, namespace_key, plan.to)) return RelocateFailure::CopyFailed;
    return clear_retire_entry(dirs.config_dir, namespace_key, std::move(record));
}

RelocateFailure undo_staged_move(const LocalDirs& dirs, std::string_view namespace_key, const RelocationPlan& plan)
{
    if (!plan.generation) return RelocateFailure::Done;
    auto record = load_record(dirs.config_dir, namespace_key);
    if (!names_staged_copy(record, plan.to, *plan.generation)) return RelocateFailure::Done;
    if (!remove_retired_copy(*record.retire, namespace_key, plan.from)) return RelocateFailure::CopyFailed;
    return clear_retire_entry(dirs.config_dir, namespace_key, std::move(record));
}

RelocateFailure sweep_retired_copy(const LocalDirs& dirs, std::string_view namespace_key)
{
    auto record = load_record(dirs.config_dir, namespace_key);
    if (!record.retire) return RelocateFailure::Done;
    auto place = copy_location(dirs.copy_root, record.location);
    if (!place) return RelocateFailure::CopyFailed;
    // A registration that does not fit the current place is left alone and reported as a failure.
    if (!retired_copy_base(*record.retire, namespace_key, place->root, place->folder)) {
        return RelocateFailure::CopyFailed;
    }
    if (!remove_retired_copy(*record.retire, namespace_key, *place)) return RelocateFailure::CopyFailed;
    return clear_retire_entry(dirs.config_dir, namespace_key, std::move(record));
}

} // namespace quendry::localdata::export_::copy::relocate
