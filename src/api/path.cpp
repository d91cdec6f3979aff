#include "api/path.hpp"

#include "api/percent.hpp"

namespace quendry::api {

ApiPath ApiPath::segment(std::string_view data) const
{
    ApiPath longer = *this;
    longer.text_ += '/';
    longer.text_ += encode_segment(data);
    return longer;
}

ApiPath ApiPath::then(PathLiteral more) const
{
    ApiPath longer = *this;
    longer.text_ += more.text();
    return longer;
}

std::string encode_segment(std::string_view data)
{
    std::string out;
    out.reserve(data.size());
    for (unsigned char c : data) {
        // "." is escaped too: a segment of dots would otherwise be folded
        // away by URL normalisation.
        if (is_ascii_alnum(c) || c == '-' || c == '_' || c == '~')
            out += static_cast<char>(c);
        else
            append_percent_escaped(out, c);
    }
    return out;
}

} // namespace quendry::api
