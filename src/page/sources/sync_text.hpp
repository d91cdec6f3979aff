// The toast that answers a sync request.
#pragma once

#include "page/sources/client.hpp"

#include <string>

namespace quendry::page::sources {

std::string sync_caption(const SyncOut& out);
std::string sync_result_text(const SyncOutcome& outcome);

} // namespace quendry::page::sources
