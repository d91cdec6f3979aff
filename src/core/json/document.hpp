// A parsed JSON document that remembers where a key was given twice. The
// per-account state files use it to drop only the entry that holds a
// duplicate instead of the whole file.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendry::core::json {

struct Document {
    // A key given twice keeps its last value, as in nlohmann's own parser.
    nlohmann::json value;
    // For each key given twice: the keys leading from the root to it, the
    // duplicate key last. An array on the way stands as "[]".
    std::vector<std::vector<std::string>> duplicates;
};

// None when `text` is not one well-formed JSON value (invalid UTF-8 included).
std::optional<Document> parse_document(std::string_view text);

} // namespace quendry::core::json
