#include "localdata/export/copy/relocate/failure.hpp"

#include <cerrno>

namespace quendry::localdata::export_::copy::relocate {

std::string_view relocate_failure_text(RelocateFailure failure)
{
    switch (failure) {
    case RelocateFailure::TargetUnavailable:
        return "That folder isn't available right now.";
    case RelocateFailure::InsideCurrent:
        return "Choose a folder outside the one your copy uses now.";
    case RelocateFailure::Occupied:
        return "That folder already holds an “Quendry local copy” folder with other files in it.";
    case RelocateFailure::NotPrivate:
        return "Files there can't be kept private to you. Choose a folder on a disk that supports Linux file "
               "permissions.";
    case RelocateFailure::SourceUnavailable:
        return "Your copy's current folder isn't available. Reconnect its disk, or delete the local copy first.";
    case RelocateFailure::NoSpace:
        return "There isn't enough space there.";
    case RelocateFailure::NotWritable:
        return "Quendry can't write to that folder.";
    case RelocateFailure::Changed:
        return "Something changed before the move finished.";
    case RelocateFailure::CopyFailed:
        return "Something went wrong while copying.";
    case RelocateFailure::Done:
        return "";
    }
    return "";
}

RelocateFailure classify_io_error(const storage::IoError& error)
{
    if (error.kind == storage::IoErrorKind::PermissionDenied || error.code == EROFS || error.code == EACCES
        || error.code == EPERM) {
        return RelocateFailure::NotWritable;
    }
    if (error.code == ENOSPC || error.code == EDQUOT) return RelocateFailure::NoSpace;
    return RelocateFailure::CopyFailed;
}

} // namespace quendry::localdata::export_::copy::relocate
