/*
 * Runs one or more HTTP exchanges at once on a single curl multi handle and writes each outcome
 * into its Exchange. perform drives the transfers until none is running or the token is cancelled,
 * and finish turns each curl result into a Response or an error text. send is perform over a
 * single exchange.
 */
#include "api/transport.hpp"

#include "api/easy_request.hpp"

#include <curl/curl.h>

#include <array>
#include <memory>
#include <string_view>
#include <vector>

namespace quendry::api {

namespace {

struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

// The state of one transfer; owns everything curl points into.
struct Transfer {
    // Points into the caller's span, which outlives every Transfer made in perform.
    Exchange* exchange = nullptr;
    EasyRequest easy;
    std::string body;
    HeaderProgress header;
    bool body_skipped = false;
    bool finished = false;
};

size_t on_header(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    size_t length = size * count;
    // Comparing with the earlier flag runs the body filter only on the line that first completes
    // the headers.
    bool was_done = t->header.headers_done;
    read_header_line(std::string_view(data, length), t->header);
    if (!was_done && t->header.headers_done && t->exchange->wants_body && !t->exchange->wants_body(t->header.status)) {
        // Ends the transfer here: this status's body is not read.
        t->body_skipped = true;
        // Returning a length other than the one given makes curl abort with a write error. finish
        // then treats that error as success because body_skipped is set.
        return 0;
    }
    return length;
}

size_t on_body(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    t->body.append(data, size * count);
    return size * count;
}

std::string describe(CURLcode code, const Transfer& t)
{
    return describe_failure(code, t.easy);
}

// Builds the transfer; an error text when the URL does not parse or the
// credential cannot stand in a header.
std::optional<std::string> prepare(Transfer& t)
{
    if (auto failure = prepare_easy(t.easy, *t.exchange->request)) return failure;
    CURL* easy = t.easy.easy.get();
    // The client's time-out in seconds becomes milliseconds, and it bounds the whole transfer.
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(t.exchange->client->timeout().count() * 1000));
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    return std::nullopt;
}

void finish(Transfer& t, CURLcode code)
{
    t.finished = true;
    Exchange& exchange = *t.exchange;
    // A skipped body is not a failure: the status is kept, with no body error.
    if (code == CURLE_OK || (t.header.headers_done && t.body_skipped)) {
        exchange.result = Response {t.header.status, std::move(t.body), std::nullopt, t.body_skipped};
    } else if (t.header.headers_done) {
        exchange.result = Response {t.header.status, std::move(t.body), describe(code, t), false};
    } else {
        exchange.result = std::unexpected(describe(code, t));
    }
}

} // namespace

void perform(std::span<Exchange> exchanges, const core::CancelToken& cancel, std::chrono::milliseconds poll_interval)
{
    start_http_library();
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!multi) {
        for (auto& exchange : exchanges)
            exchange.result = std::unexpected(std::string("the HTTP library could not start"));
        return;
    }
    // Each transfer lives on the heap, so the address curl holds as callback data stays fixed
    // while the vector grows.
    std::vector<std::unique_ptr<Transfer>> transfers;
    for (auto& exchange : exchanges) {
        auto t = std::make_unique<Transfer>();
        t->exchange = &exchange;
        // Marked finished so the cancellation pass at the end leaves this error in place.
        if (auto failure = prepare(*t)) {
            exchange.result = std::unexpected(*failure);
            t->finished = true;
        } else {
            curl_multi_add_handle(multi.get(), t->easy.easy.get());
        }
        transfers.push_back(std::move(t));
    }

    int running = 0;
    for (;;) {
        if (cancel.cancelled()) break;
        curl_multi_perform(multi.get(), &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            // A message is matched to its transfer by easy handle.
            for (auto& t : transfers) {
                if (t->easy.easy.get() == message->easy_handle) finish(*t, message->data.result);
            }
        }
        // Checked after the messages are drained, so the last transfer's result is recorded before
        // the loop ends.
        if (running == 0) break;
        // The cancel signal's descriptor wakes the wait at once.
        curl_waitfd wake {cancel.wait_fd(), CURL_WAIT_POLLIN, 0};
        curl_multi_poll(multi.get(), wake.fd >= 0 ? &wake : nullptr, wake.fd >= 0 ? 1 : 0,
            static_cast<int>(poll_interval.count()), nullptr);
    }

    for (auto& t : transfers) {
        if (t->easy.easy) curl_multi_remove_handle(multi.get(), t->easy.easy.get());
        // After a cancel, each transfer still unfinished reports "request cancelled", while
        // finished ones keep their results.
        if (!t->finished) t->exchange->result = std::unexpected(std::string("request cancelled"));
    }
}

SendResult send(const HttpClient& client, const Request& request, const core::CancelToken& cancel, WantsBody wants_body)
{
    Exchange exchange {&client, &request, std::move(wants_body)};
    perform(std::span<Exchange>(&exchange, 1), cancel);
    return std::move(exchange.result);
}

} // namespace quendry::api
