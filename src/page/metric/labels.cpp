#include "page/metric/labels.hpp"

#include "core/text.hpp"

namespace quendry::page::metric {

std::string provider_label(std::string_view source_key)
{
    return core::capitalize_first(source_key);
}

} // namespace quendry::page::metric
