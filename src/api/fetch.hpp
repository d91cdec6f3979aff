// The request path of every page request: send once, classify, decode.
#pragma once

#include "api/classify.hpp"
#include "api/decode.hpp"

namespace quendry::api {

// A classification error passes through unchanged; only an accepted answer whose body fails to
// decode becomes Malformed, carrying the decoder's description.
template <typename Record>
std::expected<Record, PageClientError> decode_page(std::expected<Response, PageClientError> classified)
{
    if (!classified) return std::unexpected(std::move(classified.error()));
    auto record = decode_answer<Record>(classified->body);
    if (!record) return std::unexpected(PageClientError::malformed(std::move(record.error())));
    return std::move(*record);
}

// Sends once with no retry, and the same rules decide both which bodies the transport reads and
// how the answer is classified.
template <typename Record>
std::expected<Record, PageClientError> fetch(
    const HttpClient& client, const Request& request, const StatusRules& rules, const core::CancelToken& cancel)
{
    return decode_page<Record>(classify_page(send(client, request, cancel, wants_body_for(rules)), rules));
}

// The sign-in counterpart of decode_page, reporting into ClientError instead of PageClientError.
template <typename Record>
std::expected<Record, ClientError> decode_sign_in(std::expected<Response, ClientError> classified)
{
    if (!classified) return std::unexpected(std::move(classified.error()));
    auto record = decode_answer<Record>(classified->body);
    if (!record) return std::unexpected(ClientError::malformed(std::move(record.error())));
    return std::move(*record);
}

template <typename Record>
std::expected<Record, ClientError> fetch_sign_in(
    const HttpClient& client, const Request& request, const DetailReader& read_detail, const core::CancelToken& cancel)
{
    // No body filter is passed here, so send's default applies, and the detail reader is used only
    // while classifying.
    return decode_sign_in<Record>(classify_sign_in(send(client, request, cancel), read_detail));
}

} // namespace quendry::api

namespace quendry::api {

// Each outcome stands alone, so one request failing leaves the other's result intact.
template <typename A, typename B> struct BothOutcomes {
    std::expected<A, PageClientError> first;
    std::expected<B, PageClientError> second;
};

// Two requests of one job at the same time; waits for both outcomes, with
// no short cut when one fails.
template <typename A, typename B>
BothOutcomes<A, B> fetch_both(const HttpClient& client, const Request& first, const Request& second,
    const StatusRules& rules, const core::CancelToken& cancel)
{
    // Both exchanges go into one perform call, so the two transfers run at the same time, and
    // perform writes each result back into its exchange.
    Exchange exchanges[] = {{&client, &first, wants_body_for(rules)}, {&client, &second, wants_body_for(rules)}};
    perform(exchanges, cancel);
    // Each result is classified and decoded on its own, in the order the requests were given.
    return {decode_page<A>(classify_page(std::move(exchanges[0].result), rules)),
        decode_page<B>(classify_page(std::move(exchanges[1].result), rules))};
}

} // namespace quendry::api
