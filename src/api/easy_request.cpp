#include "api/easy_request.hpp"

#include "api/ca_bundle.hpp"
#include "api/http_client.hpp"

#include <charconv>

namespace quendry::api {

namespace {

// Header values may hold no control bytes but tab: a credential with a line
// break would otherwise add header lines of its own.
bool is_valid_header_value(std::string_view text)
{
    for (unsigned char c : text) {
        if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
    }
    return true;
}

} // namespace

std::optional<std::string> prepare_easy(EasyRequest& e, const Request& request)
{
    start_http_library();
    // Refused before anything is set up, so nothing reaches the network.
    if (!is_valid_header_value(request.authorization.reveal()))
        return "the credential cannot be sent in a request header";
    e.url.reset(curl_url());
    e.easy.reset(curl_easy_init());
    if (!e.url || !e.easy) return "the HTTP library could not start a transfer";

    // Taken as is: no dot-segment folding, which would otherwise undo the
    // escaping of a segment such as "%2E%2E".
    std::string text = request.url;
    if (!request.query.empty()) text += "?" + form_encode(request.query);
    if (auto rc = curl_url_set(e.url.get(), CURLUPART_URL, text.c_str(), CURLU_PATH_AS_IS); rc != CURLUE_OK) {
        return std::string("invalid URL: ") + curl_url_strerror(rc);
    }
    char* scheme = nullptr;
    curl_url_get(e.url.get(), CURLUPART_SCHEME, &scheme, 0);
    std::string scheme_text = scheme ? scheme : "";
    curl_free(scheme);
    e.proxy = proxy_from_environment(scheme_text);

    CURL* easy = e.easy.get();
    curl_easy_setopt(easy, CURLOPT_CURLU, e.url.get());
    curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // The device API speaks HTTP/1.1; without this, TLS would offer HTTP/2.
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, e.error.data());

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

    curl_easy_setopt(easy, CURLOPT_PROXY, e.proxy.proxy.c_str());
    curl_easy_setopt(easy, CURLOPT_NOPROXY, e.proxy.no_proxy.c_str());
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);

    curl_slist* headers = nullptr;
    std::size_t used = 0;
    if (!request.authorization.empty()) {
        std::string line = "Authorization: ";
        line.append(request.authorization.reveal());
        e.auth_line = SensitiveText(line);
        volatile char* p = line.data();
        for (std::size_t i = 0; i < line.size(); ++i)
            p[i] = 0;
        e.nodes[used].data = const_cast<char*>(e.auth_line.c_str());
        ++used;
    }
    if (request.json_body) {
        e.type_line = "Content-Type: application/json";
    } else if (request.method == Method::Post || request.method == Method::Put) {
        // No body, so no form content type either.
        e.type_line = "Content-Type:";
    }
    if (!e.type_line.empty()) {
        e.nodes[used].data = e.type_line.data();
        ++used;
    }
    for (std::size_t i = 0; i < used; ++i)
        e.nodes[i].next = i + 1 < used ? &e.nodes[i + 1] : nullptr;
    if (used > 0) headers = &e.nodes[0];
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

std::string describe_failure(CURLcode code, const EasyRequest& e)
{
    if (e.error[0] != '\0') return std::string(e.error.data());
    return curl_easy_strerror(code);
}

void read_header_line(std::string_view line, HeaderProgress& progress)
{
    if (line.starts_with("HTTP/")) {
        auto space = line.find(' ');
        if (space != std::string_view::npos) {
            unsigned value = 0;
            auto digits = line.substr(space + 1, 3);
            std::from_chars(digits.data(), digits.data() + digits.size(), value);
            progress.status = static_cast<std::uint16_t>(value);
        }
    } else if ((line == "\r\n" || line == "\n") && progress.status >= 200) {
        progress.headers_done = true;
    }
}

} // namespace quendry::api
