// Decoding of answer bodies into records. The one place where the request
// path meets the record codec.
#pragma once

#include <nlohmann/json.hpp>

#include <expected>
#include <string>
#include <string_view>

namespace quendry::api {

// Interim reader until the strict record codec is wired in: each record
// supplies `static std::expected<T, std::string> read_json(const nlohmann::json&)`.
template <typename T>
std::expected<T, std::string> decode_answer(std::string_view bytes)
{
    auto json = nlohmann::json::parse(bytes, nullptr, false);
    if (json.is_discarded()) return std::unexpected(std::string("the body is not JSON"));
    return T::read_json(json);
}

} // namespace quendry::api
