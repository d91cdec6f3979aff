#pragma once

#include "api/request.hpp"
#include "core/record/codec.hpp"

namespace quendry::api {

// The request's body: the record written compactly, keys in declaration
// order, sent as "application/json".
template <typename T> Request with_record_body(Request request, const T& record)
{
    return with_json_body(std::move(request), core::record::encode_compact(record));
}

} // namespace quendry::api
