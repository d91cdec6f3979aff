/*
 * Streams one response body through a curl multi handle that serves a single transfer. open pumps
 * until the headers are complete and then hands the state to a BodyStream, and next and read_rest
 * pull the body after that. The body callback holds at most one unread piece and pauses curl when
 * another arrives, and next resumes curl once that piece has been taken. Every wait polls curl
 * together with the cancel token's descriptor.
 */
#include "api/stream.hpp"

#include "api/easy_request.hpp"

#include <curl/curl.h>

#include <algorithm>

namespace quendry::api {

namespace {

using Clock = std::chrono::steady_clock;

struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

} // namespace

struct BodyStream::State {
    EasyRequest easy;
    std::unique_ptr<CURLM, MultiDeleter> multi;
    // Set once the easy handle is on the multi handle, so the destructor knows it must detach it.
    bool attached = false;
    HeaderProgress header;
    // The piece curl handed over and the caller has not taken yet. While
    // it is held, curl is paused and keeps the next one itself, so no more
    // than one piece is ever buffered here.
    std::string pending;
    // The piece last returned by next; the view that next handed out points into this string.
    std::string current;
    // Set when on_body refused a piece, which means curl must be resumed before any more body can
    // arrive.
    bool paused = false;
    bool done = false;
    CURLcode result = CURLE_OK;

    // Members are destroyed in reverse order, so the multi handle goes before the easy handle, and
    // the easy handle is detached here first.
    ~State()
    {
        if (attached) curl_multi_remove_handle(multi.get(), easy.easy.get());
    }

    // One round of curl's work; notes the end of the transfer.
    void pump()
    {
        int running = 0;
        curl_multi_perform(multi.get(), &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
            if (message->msg == CURLMSG_DONE) {
                done = true;
                result = message->data.result;
            }
        }
    }

    void wait(Clock::duration limit, const core::CancelToken& cancel)
    {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(limit).count();
        // A limit under one millisecond still waits one millisecond, and no single wait lasts more
        // than a second.
        if (ms <= 0) ms = 1;
        // The cancel signal's descriptor wakes the wait at once.
        curl_waitfd wake {cancel.wait_fd(), CURL_WAIT_POLLIN, 0};
        curl_multi_poll(multi.get(), wake.fd >= 0 ? &wake : nullptr, wake.fd >= 0 ? 1 : 0,
            static_cast<int>(std::min<long long>(ms, 1000)), nullptr);
    }
};

namespace {

size_t on_header(char* data, size_t size, size_t count, void* user)
{
    auto* s = static_cast<BodyStream::State*>(user);
    size_t length = size * count;
    read_header_line(std::string_view(data, length), s->header);
    return length;
}

// Takes a piece only when none is held. Otherwise the pause makes curl keep this data and offer it
// again after it is resumed.
size_t on_body(char* data, size_t size, size_t count, void* user)
{
    auto* s = static_cast<BodyStream::State*>(user);
    if (!s->pending.empty()) {
        s->paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    s->pending.assign(data, size * count);
    return size * count;
}

} // namespace

BodyStream::BodyStream(std::unique_ptr<State> state)
    : state_(std::move(state))
{
}
BodyStream::BodyStream(BodyStream&&) noexcept = default;
BodyStream& BodyStream::operator=(BodyStream&&) noexcept = default;
BodyStream::~BodyStream() = default;

std::expected<BodyStream, std::string> BodyStream::open(
    const Request& request, StreamLimits limits, const core::CancelToken& cancel)
{
    auto s = std::make_unique<State>();
    if (auto failure = prepare_easy(s->easy, request)) return std::unexpected(*failure);
    s->multi.reset(curl_multi_init());
    if (!s->multi) return std::unexpected(std::string("the HTTP library could not start"));
    CURL* easy = s->easy.easy.get();
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count()));
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, s.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, s.get());
    curl_multi_add_handle(s->multi.get(), easy);
    s->attached = true;

    // The deadline covers everything up to the end of the headers, connecting included.
    auto deadline = Clock::now() + limits.headers;
    for (;;) {
        if (cancel.cancelled()) return std::unexpected(std::string("request cancelled"));
        s->pump();
        // Headers are checked before the done flag, so an answer that completes within one round
        // is still returned as a stream whose held piece can be read.
        if (s->header.headers_done) return BodyStream(std::move(s));
        if (s->done) return std::unexpected(describe_failure(s->result, s->easy));
        auto now = Clock::now();
        if (now >= deadline) return std::unexpected(std::string("the server sent no answer in time"));
        s->wait(deadline - now, cancel);
    }
}

std::uint16_t BodyStream::status() const
{
    return state_->header.status;
}

std::optional<std::uint64_t> BodyStream::content_length() const
{
    // curl reports -1 when the length is unknown, and that case or a failed query gives none.
    curl_off_t length = -1;
    if (curl_easy_getinfo(state_->easy.easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK
        || length < 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(length);
}

StreamPiece BodyStream::next(std::chrono::milliseconds stall, const core::CancelToken& cancel)
{
    State& s = *state_;
    // Clearing this ends the validity of the view from the previous call.
    s.current.clear();
    auto deadline = Clock::now() + stall;
    for (;;) {
        if (!s.pending.empty()) {
            // The swap leaves pending empty and keeps both buffers' storage for reuse.
            s.current.swap(s.pending);
            return {StreamPiece::Kind::Data, s.current, {}};
        }
        if (s.paused) {
            // May hand over the held piece at once, through on_body.
            s.paused = false;
            curl_easy_pause(s.easy.easy.get(), CURLPAUSE_CONT);
            continue;
        }
        // Done is checked only after the held piece and any paused data have been given out, so no
        // body is lost before End.
        if (s.done) {
            if (s.result == CURLE_OK) return {StreamPiece::Kind::End, {}, {}};
            return {StreamPiece::Kind::Failed, {}, describe_failure(s.result, s.easy)};
        }
        if (cancel.cancelled()) return {StreamPiece::Kind::Cancelled, {}, {}};
        auto now = Clock::now();
        if (now >= deadline) return {StreamPiece::Kind::Stalled, {}, {}};
        s.wait(deadline - now, cancel);
        s.pump();
    }
}

std::optional<std::string> BodyStream::read_rest(
    std::size_t max, std::chrono::milliseconds stall, const core::CancelToken& cancel)
{
    std::string out;
    for (;;) {
        auto piece = next(stall, cancel);
        if (piece.kind == StreamPiece::Kind::End) return out;
        if (piece.kind != StreamPiece::Kind::Data) return std::nullopt;
        // Any kind other than Data or End, or a body that would pass max, gives none without
        // reading further.
        if (out.size() + piece.data.size() > max) return std::nullopt;
        out.append(piece.data);
    }
}

} // namespace quendry::api
