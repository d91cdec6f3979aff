// The Places page's "Ask about this page" questions, written from the
// ranked section while the ranked list shows.
#pragma once

#include "core/rfc3339.hpp"
#include "page/common/prompt.hpp"
#include "page/places/records.hpp"
#include "page/places/state.hpp"

#include <vector>

namespace quendry::page::places {

std::vector<common::Prompt> ask_prompts(RankedState state, const RankedSection& section, core::UtcInstant now);

} // namespace quendry::page::places
