#include "api/request.hpp"

namespace quendry::api {

namespace {

constexpr char HEX[] = "0123456789ABCDEF";

bool is_alnum(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

void append_escaped(std::string& out, unsigned char c)
{
    out += '%';
    out += HEX[c >> 4];
    out += HEX[c & 0xF];
}

void append_form(std::string& out, std::string_view text)
{
    for (unsigned char c : text) {
        if (is_alnum(c) || c == '*' || c == '-' || c == '.' || c == '_')
            out += static_cast<char>(c);
        else if (c == ' ')
            out += '+';
        else
            append_escaped(out, c);
    }
}

} // namespace

Request make_request(Method method, std::string_view base_url, std::string_view path)
{
    Request request;
    request.method = method;
    request.url.reserve(base_url.size() + path.size());
    request.url.append(base_url);
    request.url.append(path);
    return request;
}

Request bearer_auth(Request request, std::string_view credential)
{
    std::string value;
    value.reserve(7 + credential.size());
    value.append("Bearer ");
    value.append(credential);
    request.authorization = SensitiveText(value);
    // The temporary held the credential too.
    volatile char* p = value.data();
    for (std::size_t i = 0; i < value.size(); ++i)
        p[i] = 0;
    return request;
}

Request with_query(Request request, QueryPairs pairs)
{
    request.query = std::move(pairs);
    return request;
}

Request with_json_body(Request request, std::string compact_json)
{
    request.json_body = std::move(compact_json);
    return request;
}

std::string encode_segment(std::string_view segment)
{
    std::string out;
    out.reserve(segment.size());
    for (unsigned char c : segment) {
        // "." is escaped too: a segment of dots would otherwise be folded
        // away by URL normalisation.
        if (is_alnum(c) || c == '-' || c == '_' || c == '~')
            out += static_cast<char>(c);
        else
            append_escaped(out, c);
    }
    return out;
}

std::string form_encode(const QueryPairs& pairs)
{
    std::string out;
    for (const auto& [name, value] : pairs) {
        if (!out.empty()) out += '&';
        append_form(out, name);
        out += '=';
        append_form(out, value);
    }
    return out;
}

std::string_view method_name(Method method)
{
    switch (method) {
    case Method::Get:
        return "GET";
    case Method::Post:
        return "POST";
    case Method::Put:
        return "PUT";
    case Method::Delete:
        return "DELETE";
    }
    return "GET";
}

} // namespace quendry::api
