/*
 * Builds device API requests step by step: each helper takes a request by value, changes one part
 * and returns it, so the calls chain. The URL is the base text followed by the checked path, with
 * no separator added between them.
 */
#include "api/request.hpp"

#include "api/percent.hpp"

namespace quendry::api {

namespace {

// Letters, digits and "*", "-", ".", "_" stay as they are, so for example "a b&c" becomes
// "a+b%26c".
void append_form(std::string& out, std::string_view text)
{
    for (unsigned char c : text) {
        if (is_ascii_alnum(c) || c == '*' || c == '-' || c == '.' || c == '_')
            out += static_cast<char>(c);
        else if (c == ' ')
            out += '+';
        else
            append_percent_escaped(out, c);
    }
}

} // namespace

Request make_request(Method method, std::string_view base_url, PathLiteral path)
{
    return make_request(method, base_url, ApiPath(path));
}

Request make_request(Method method, std::string_view base_url, const ApiPath& path)
{
    Request request;
    request.method = method;
    request.url.reserve(base_url.size() + path.text().size());
    request.url.append(base_url);
    request.url.append(path.text());
    return request;
}

Request make_address_request(Method method, std::string_view address)
{
    Request request;
    request.method = method;
    // The address is used whole, with nothing appended to it.
    request.url = address;
    return request;
}

Request bearer_auth(Request request, std::string_view credential)
{
    std::string value;
    // Seven is the length of the "Bearer " prefix.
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

std::string form_encode(const QueryPairs& pairs)
{
    std::string out;
    for (const auto& [name, value] : pairs) {
        // Pairs are joined by "&" in their given order, and an empty list gives an empty string.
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
    // Reached only for a value outside the enumerators, which is sent as GET.
    return "GET";
}

} // namespace quendry::api
