// The path of a device API request. Fixed text comes only from string
// literals, checked when the program is compiled; text from data (a person
// id, an account key, a turn id) enters only through `segment`, which
// percent-encodes it. So no caller can paste raw data into a path, and a
// "/", "?", "#" or ".." inside an id cannot move the request elsewhere.
//
//   make_request(Method::Get, base, "/device/profile")
//   make_request(Method::Get, base, ApiPath("/device/people").segment(id).then("/shape"))
#pragma once

#include "api/percent.hpp"

#include <string>
#include <string_view>

namespace quendry::api {

// Fixed path text: a string literal starting with "/" and holding only
// letters, digits, "/", "-", "_", "." and "~". Anything else, or text known
// only at run time, does not compile.
class PathLiteral {
public:
    consteval PathLiteral(const char* text)
        : text_(text)
    {
        if (text_.empty() || text_.front() != '/') throw "a request path starts with \"/\"";
        for (char c : text_) {
            bool plain = is_ascii_alnum(static_cast<unsigned char>(c)) || c == '/' || c == '-' || c == '_' || c == '.'
                || c == '~';
            if (!plain) throw "fixed path text holds no query, fragment, escape or space";
        }
    }

    constexpr std::string_view text() const { return text_; }

private:
    std::string_view text_;
};

class ApiPath {
public:
    explicit ApiPath(PathLiteral start)
        : text_(start.text())
    {
    }

    // Appends "/" and the data, percent-encoded as one segment.
    ApiPath segment(std::string_view data) const;
    // Appends more fixed text, such as "/shape" after a segment.
    ApiPath then(PathLiteral more) const;

    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// Everything but letters, digits, "-", "_" and "~" becomes %XX.
std::string encode_segment(std::string_view data);

} // namespace quendry::api
