/*
 * Forwards the Metric page's provider names to the sources catalog's labels.
 */
#include "page/metric/labels.hpp"

#include "page/sources/catalog.hpp"

namespace quendry::page::metric {

std::string provider_label(std::string_view source_key)
{
    return sources::provider_label(source_key);
}

} // namespace quendry::page::metric
