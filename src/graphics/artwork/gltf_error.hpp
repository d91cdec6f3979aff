#pragma once

#include <string_view>

namespace quendry::graphics::artwork {

enum class GltfErrorKind {
    // Not a version-2 binary file with a JSON chunk then a BIN chunk, or a
    // chunk runs past the end.
    Format,
    // The JSON chunk does not decode into a Document.
    Json,
    // An index or byte range points outside its table or buffer.
    OutOfRange,
    // A feature the reader refuses; the text says which.
    Unsupported,
};

// Never shown to the person; the text exists for diagnosis only.
struct GltfError {
    GltfErrorKind kind = GltfErrorKind::Format;
    std::string_view text;

    friend bool operator==(const GltfError&, const GltfError&) = default;
};

} // namespace quendry::graphics::artwork
