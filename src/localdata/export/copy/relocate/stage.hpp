#pragma once

#include "core/worker_cancel.hpp"
#include "localdata/export/copy/relocate/plan.hpp"

namespace quendry::localdata::export_::copy::relocate {

// The worker job of a move: copies the plan's generation file by file into
// {to}/{generation}.moving, checks the modes and renames it into place.
// Stops between files once the ticket is stale (removing the staging
// folder) or the job is cancelled (leaving it to the retire entry).
MoveStaged stage_relocation_task(RelocationPlan plan, MoveTicket ticket, const core::CancelToken& cancel);

} // namespace quendry::localdata::export_::copy::relocate
