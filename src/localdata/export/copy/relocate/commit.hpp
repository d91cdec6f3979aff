// The end of a move: switching the record to the new place and removing the
// old copy, undoing a staged copy that will not be used, and sweeping a copy
// an interrupted run left registered for removal.
#pragma once

#include "localdata/export/copy/relocate/plan.hpp"
#include "storage/local_data.hpp"

#include <string_view>

namespace quendry::localdata::export_::copy::relocate {

RelocateFailure commit_relocation(
    const LocalDirs& dirs, std::string_view namespace_key, const RelocationPlan& plan, const MoveTicket& ticket);
RelocateFailure undo_staged_move(const LocalDirs& dirs, std::string_view namespace_key, const RelocationPlan& plan);
RelocateFailure sweep_retired_copy(const LocalDirs& dirs, std::string_view namespace_key);
RelocateFailure clear_retire_entry(
    const std::filesystem::path& config_dir, std::string_view namespace_key, localdata::NamespaceRecord record);

} // namespace quendry::localdata::export_::copy::relocate
