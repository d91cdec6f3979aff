#pragma once

namespace quendry::localdata::export_::copy {

// The local copy's part of signing out: deletes whatever copy current.json
// names and forgets that namespace's copy facts (its switches and chosen
// folder stay). True when the copy could not be removed completely.
bool sign_out_local_copy();

} // namespace quendry::localdata::export_::copy
