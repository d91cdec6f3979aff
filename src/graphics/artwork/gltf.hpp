#pragma once

#include "graphics/artwork/document.hpp"
#include "graphics/artwork/gltf_error.hpp"

#include <cstdint>
#include <expected>
#include <span>

namespace quendry::graphics::artwork {

// A read binary glTF file. `bin` borrows the bytes given to parse_glb: they
// must outlive it.
struct GlbContents {
    Document document;
    std::span<const uint8_t> bin;
};

// Reads the 12-byte header, the JSON chunk and the BIN chunk that must follow
// it. The declared total length and chunk alignment are not consulted; bytes
// after the BIN chunk are ignored. Errors: Format or Json.
std::expected<GlbContents, GltfError> parse_glb(std::span<const uint8_t> bytes);

} // namespace quendry::graphics::artwork
