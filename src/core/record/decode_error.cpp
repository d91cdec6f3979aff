/*
 * Formats the error as the record name (or "value" when empty), then ".field" if a field is set,
 * then ": " and the detail.
 */
#include "core/record/decode_error.hpp"

namespace quendry::core::record {

std::string DecodeError::message() const
{
    std::string text = record.empty() ? std::string("value") : record;
    if (!field.empty()) {
        text += '.';
        text += field;
    }
    text += ": ";
    text += detail;
    return text;
}

} // namespace quendry::core::record
