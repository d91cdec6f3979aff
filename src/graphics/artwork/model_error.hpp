#pragma once

#include "graphics/artwork/gltf_error.hpp"
#include "graphics/artwork/png.hpp"

#include <string_view>

namespace quendry::graphics::artwork {

enum class ModelErrorKind {
    Gltf,
    Png,
    Invalid,
};

// Why a model could not be loaded. Never shown to the person: any failure
// means no animal is drawn.
struct ModelError {
    ModelErrorKind kind = ModelErrorKind::Invalid;
    GltfError gltf;
    PngError png;
    // Invalid: the fixed text naming the rule the model broke.
    std::string_view text;

    static ModelError from(GltfError e) { return {ModelErrorKind::Gltf, e, {}, {}}; }
    static ModelError from(PngError e) { return {ModelErrorKind::Png, {}, e, {}}; }
    static ModelError invalid(std::string_view text) { return {ModelErrorKind::Invalid, {}, {}, text}; }

    friend bool operator==(const ModelError&, const ModelError&) = default;
};

} // namespace quendry::graphics::artwork
