#pragma once

#include <expected>
#include <string>

namespace quendry::storage {

enum class IoErrorKind {
    NotFound,
    PermissionDenied,
    AlreadyExists,
    InvalidInput,
    Other,
};

// A failed file operation: its kind for callers that branch, its message for
// the sentence a caller may show.
struct IoError {
    IoErrorKind kind = IoErrorKind::Other;
    std::string message;
    // The errno value behind the failure, 0 when it did not come from one.
    int code = 0;

    // From an errno value, with the C library's text ("No such file or directory").
    static IoError from_errno(int err);
    static IoError invalid_input(std::string message) { return {IoErrorKind::InvalidInput, std::move(message)}; }
    static IoError other(std::string message) { return {IoErrorKind::Other, std::move(message)}; }
    static IoError not_found(std::string message) { return {IoErrorKind::NotFound, std::move(message)}; }
};

template <typename T = void> using IoResult = std::expected<T, IoError>;

} // namespace quendry::storage
