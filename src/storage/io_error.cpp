#include "storage/io_error.hpp"

#include <cerrno>
#include <cstring>

namespace quendry::storage {

IoError IoError::from_errno(int err)
{
    IoErrorKind kind = IoErrorKind::Other;
    switch (err) {
    case ENOENT:
        kind = IoErrorKind::NotFound;
        break;
    case EACCES:
    case EPERM:
        kind = IoErrorKind::PermissionDenied;
        break;
    case EEXIST:
        kind = IoErrorKind::AlreadyExists;
        break;
    case EINVAL:
        kind = IoErrorKind::InvalidInput;
        break;
    default:
        break;
    }
    return {kind, std::strerror(err), err};
}

} // namespace quendry::storage
