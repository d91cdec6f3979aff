// Decoding of answer bodies into records: the strict record codec, with its
// failure described for a Malformed outcome.
#pragma once

#include "core/record/codec.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace quendry::api {

template <typename T> std::expected<T, std::string> decode_answer(std::string_view bytes)
{
    auto record = core::record::decode<T>(bytes);
    if (!record) return std::unexpected(record.error().message());
    return std::move(*record);
}

} // namespace quendry::api
