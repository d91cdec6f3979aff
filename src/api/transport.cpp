#include "api/transport.hpp"

#include "api/streamed.hpp"

#include "api/ca_bundle.hpp"
#include "api/proxy.hpp"

#include <curl/curl.h>

#include <array>
#include <charconv>
#include <memory>
#include <string_view>
#include <vector>

namespace quendry::api {

namespace {

struct CurlUrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

// The state of one transfer; owns everything curl points into.
struct Transfer {
    Exchange* exchange = nullptr;
    // Where the wanted body goes instead of `body`, when set.
    const BodySink* sink = nullptr;
    std::unique_ptr<CURLU, CurlUrlDeleter> url;
    std::unique_ptr<CURL, EasyDeleter> easy;
    std::array<char, CURL_ERROR_SIZE> error {};
    // Header nodes built by hand over our own buffers, so the credential's
    // bytes can be zeroed when the transfer ends (curl_slist_append copies
    // would be freed without).
    SensitiveText auth_line;
    std::string type_line;
    std::array<curl_slist, 3> nodes {};
    ProxySettings proxy;
    std::string body;
    std::uint16_t status = 0;
    bool headers_done = false;
    bool body_skipped = false;
    bool finished = false;
};

size_t on_header(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    size_t length = size * count;
    std::string_view line(data, length);
    if (line.starts_with("HTTP/")) {
        auto space = line.find(' ');
        if (space != std::string_view::npos) {
            unsigned value = 0;
            auto digits = line.substr(space + 1, 3);
            std::from_chars(digits.data(), digits.data() + digits.size(), value);
            t->status = static_cast<std::uint16_t>(value);
        }
    } else if ((line == "\r\n" || line == "\n") && t->status >= 200) {
        t->headers_done = true;
        if (t->exchange->wants_body && !t->exchange->wants_body(t->status)) {
            // Ends the transfer here: this status's body is not read.
            t->body_skipped = true;
            return 0;
        }
    }
    return length;
}

size_t on_body(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    // A sink that refuses the chunk ends the transfer as a failed read.
    if (t->sink) return (*t->sink)(std::string_view(data, size * count)) ? size * count : 0;
    t->body.append(data, size * count);
    return size * count;
}

std::string describe(CURLcode code, const Transfer& t)
{
    if (t.error[0] != '\0') return std::string(t.error.data());
    return curl_easy_strerror(code);
}

// Header values may hold no control bytes but tab: a credential with a line
// break would otherwise add header lines of its own.
bool is_valid_header_value(std::string_view text)
{
    for (unsigned char c : text) {
        if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
    }
    return true;
}

// Builds the transfer; an error text when the URL does not parse or the
// credential cannot stand in a header.
std::optional<std::string> prepare(Transfer& t)
{
    const Request& request = *t.exchange->request;
    // Refused before anything is set up, so nothing reaches the network.
    if (!is_valid_header_value(request.authorization.reveal()))
        return "the credential cannot be sent in a request header";
    t.url.reset(curl_url());
    t.easy.reset(curl_easy_init());
    if (!t.url || !t.easy) return "the HTTP library could not start a transfer";

    // Taken as is: no dot-segment folding, which would otherwise undo the
    // escaping of a segment such as "%2E%2E".
    std::string text = request.url;
    if (!request.query.empty()) text += "?" + form_encode(request.query);
    if (auto rc = curl_url_set(t.url.get(), CURLUPART_URL, text.c_str(), CURLU_PATH_AS_IS); rc != CURLUE_OK) {
        return std::string("invalid URL: ") + curl_url_strerror(rc);
    }
    char* scheme = nullptr;
    curl_url_get(t.url.get(), CURLUPART_SCHEME, &scheme, 0);
    std::string scheme_text = scheme ? scheme : "";
    curl_free(scheme);
    t.proxy = proxy_from_environment(scheme_text);

    CURL* easy = t.easy.get();
    curl_easy_setopt(easy, CURLOPT_CURLU, t.url.get());
    curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // The device API speaks HTTP/1.1; without this, TLS would offer HTTP/2.
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t.error.data());
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(t.exchange->client->timeout().count() * 1000));

    // Trust only the built-in roots: no bundle file, no directory, so
    // neither SSL_CERT_FILE nor the system store can add a root.
    auto roots = builtin_roots();
    curl_blob blob {const_cast<char*>(roots.data()), roots.size(), CURL_BLOB_NOCOPY};
    curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
    curl_easy_setopt(easy, CURLOPT_PROXY_CAINFO, nullptr);
    curl_easy_setopt(easy, CURLOPT_PROXY_CAPATH, nullptr);
    curl_easy_setopt(easy, CURLOPT_PROXY_CAINFO_BLOB, &blob);

    curl_easy_setopt(easy, CURLOPT_PROXY, t.proxy.proxy.c_str());
    curl_easy_setopt(easy, CURLOPT_NOPROXY, t.proxy.no_proxy.c_str());
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);

    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);

    curl_slist* headers = nullptr;
    std::size_t used = 0;
    if (!request.authorization.empty()) {
        std::string line = "Authorization: ";
        line.append(request.authorization.reveal());
        t.auth_line = SensitiveText(line);
        volatile char* p = line.data();
        for (std::size_t i = 0; i < line.size(); ++i)
            p[i] = 0;
        t.nodes[used].data = const_cast<char*>(t.auth_line.c_str());
        ++used;
    }
    if (request.json_body) {
        t.type_line = "Content-Type: application/json";
    } else if (request.method == Method::Post || request.method == Method::Put) {
        // No body, so no form content type either.
        t.type_line = "Content-Type:";
    }
    if (!t.type_line.empty()) {
        t.nodes[used].data = t.type_line.data();
        ++used;
    }
    for (std::size_t i = 0; i < used; ++i)
        t.nodes[i].next = i + 1 < used ? &t.nodes[i + 1] : nullptr;
    if (used > 0) headers = &t.nodes[0];
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);

    switch (request.method) {
    case Method::Get:
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        break;
    case Method::Post:
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        break;
    case Method::Put:
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "PUT");
        break;
    case Method::Delete:
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "DELETE");
        break;
    }
    if (request.json_body) {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.json_body->size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.json_body->data());
    } else if (request.method == Method::Post || request.method == Method::Put) {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, "");
    }
    return std::nullopt;
}

void finish(Transfer& t, CURLcode code)
{
    t.finished = true;
    Exchange& exchange = *t.exchange;
    if (code == CURLE_OK || (t.headers_done && t.body_skipped)) {
        exchange.result = Response {t.status, std::move(t.body), std::nullopt, t.body_skipped};
    } else if (t.headers_done) {
        exchange.result = Response {t.status, std::move(t.body), describe(code, t), false};
    } else {
        exchange.result = std::unexpected(describe(code, t));
    }
}

void perform_with(std::span<Exchange> exchanges, const BodySink* sink, const core::CancelToken& cancel,
    std::chrono::milliseconds poll_interval = POLL_INTERVAL)
{
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!multi) {
        for (auto& exchange : exchanges)
            exchange.result = std::unexpected(std::string("the HTTP library could not start"));
        return;
    }
    std::vector<std::unique_ptr<Transfer>> transfers;
    for (auto& exchange : exchanges) {
        auto t = std::make_unique<Transfer>();
        t->exchange = &exchange;
        t->sink = sink;
        if (auto failure = prepare(*t)) {
            exchange.result = std::unexpected(*failure);
            t->finished = true;
        } else {
            curl_multi_add_handle(multi.get(), t->easy.get());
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
            for (auto& t : transfers) {
                if (t->easy.get() == message->easy_handle) finish(*t, message->data.result);
            }
        }
        if (running == 0) break;
        // The cancel signal's descriptor wakes the wait at once.
        curl_waitfd wake {cancel.wait_fd(), CURL_WAIT_POLLIN, 0};
        curl_multi_poll(multi.get(), wake.fd >= 0 ? &wake : nullptr, wake.fd >= 0 ? 1 : 0,
            static_cast<int>(poll_interval.count()), nullptr);
    }

    for (auto& t : transfers) {
        if (t->easy) curl_multi_remove_handle(multi.get(), t->easy.get());
        if (!t->finished) t->exchange->result = std::unexpected(std::string("request cancelled"));
    }
}

} // namespace

void perform(std::span<Exchange> exchanges, const core::CancelToken& cancel, std::chrono::milliseconds poll_interval)
{
    perform_with(exchanges, nullptr, cancel, poll_interval);
}

SendResult send(const HttpClient& client, const Request& request, const core::CancelToken& cancel, WantsBody wants_body)
{
    Exchange exchange {&client, &request, std::move(wants_body)};
    perform(std::span<Exchange>(&exchange, 1), cancel);
    return std::move(exchange.result);
}

SendResult send_streamed(const HttpClient& client, const Request& request, const core::CancelToken& cancel,
    WantsBody wants_body, BodySink sink)
{
    Exchange exchange {&client, &request, std::move(wants_body)};
    perform_with(std::span<Exchange>(&exchange, 1), &sink, cancel);
    return std::move(exchange.result);
}

} // namespace quendry::api
