#pragma once

#include "storage/io_error.hpp"

#include <cstdint>
#include <string_view>

namespace quendry::localdata::export_::copy::relocate {

// The outcome of each step of a move: a refusal or failure kind, or Done.
enum class RelocateFailure : std::uint8_t {
    TargetUnavailable,
    InsideCurrent,
    Occupied,
    NotPrivate,
    SourceUnavailable,
    NoSpace,
    NotWritable,
    Changed,
    CopyFailed,
    Done,
};

// The sentence Settings shows; empty for Done.
std::string_view relocate_failure_text(RelocateFailure failure);

// Permission refused or a read-only file system: NotWritable; no space
// left: NoSpace; anything else: CopyFailed.
RelocateFailure classify_io_error(const storage::IoError& error);

} // namespace quendry::localdata::export_::copy::relocate
