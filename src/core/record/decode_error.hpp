// Why a document did not decode, and where: the innermost record and field.
// Nobody is shown this text; it is for tests and for reading a failure.
#pragma once

#include <string>
#include <string_view>

namespace quendry::core::record {

enum class DecodeErrorKind {
    Syntax, // not one well-formed JSON value
    WrongType, // a value of another JSON type, null included
    DuplicateKey, // a declared key given twice in one object
    MissingField, // a required field absent (or an array too short)
    TooManyElements, // an array form with more values than fields
    OutOfRange, // a number that does not fit the field
    UnknownVariant, // a text that names no value of an enumeration
};

struct DecodeError {
    DecodeErrorKind kind = DecodeErrorKind::Syntax;
    std::string record; // e.g. "ChatTurn"
    std::string field; // the JSON key; empty for the record as a whole
    std::string detail;

    // "ChatTurn.id: duplicate key" or "ChatTurn: expected an object or an array"
    std::string message() const;
};

} // namespace quendry::core::record
