// How keys from the server are shown: a metric key or an aggregation word
// with its first character upper-cased, and a source key as its provider's
// name.
#pragma once

#include <string>
#include <string_view>

namespace quendry::page::metric {

// The provider's display name: a key without a catalog entry is shown with
// its first letter upper-cased.
std::string provider_label(std::string_view source_key);

} // namespace quendry::page::metric
