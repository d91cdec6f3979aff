// What a move carries from its preparation through staging to the commit.
#pragma once

#include "localdata/export/copy/layout.hpp"
#include "localdata/export/copy/relocate/failure.hpp"
#include "localdata/export/watched_counter.hpp"

#include <optional>
#include <string>

namespace quendry::localdata::export_::copy::relocate {

struct RelocationPlan {
    CopyPlace from;
    CopyPlace to;
    // None when the copy has no generation: nothing to copy.
    std::optional<std::string> generation;
};

// The Settings switches' counter and the sign-in counter as they were when
// the move started; the move is stale once either moved on.
struct MoveTicket {
    CounterWatch request;
    CounterWatch sign_in;

    bool stale() const { return request.moved() || sign_in.moved(); }
};

struct PrepareOutcome {
    enum class Kind : std::uint8_t { Same, Failed, Ready };
    Kind kind = Kind::Failed;
    RelocateFailure failure = RelocateFailure::Done; // Failed
    RelocationPlan plan {}; // Ready

    static PrepareOutcome same() { return {Kind::Same, RelocateFailure::Done, {}}; }
    static PrepareOutcome failed(RelocateFailure failure) { return {Kind::Failed, failure, {}}; }
    static PrepareOutcome ready(RelocationPlan plan) { return {Kind::Ready, RelocateFailure::Done, std::move(plan)}; }
};

struct MoveStaged {
    RelocationPlan plan;
    RelocateFailure outcome = RelocateFailure::Done;
    MoveTicket ticket;
};

// The folder as the record stores it (lossily made valid UTF-8); the same
// conversion serves writing and comparing.
std::string folder_text(const std::filesystem::path& folder);
// The record's `location` for a place: the folder when chosen, else none.
std::optional<std::string> place_location_text(const CopyPlace& place);

} // namespace quendry::localdata::export_::copy::relocate
