#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendry::graphics::artwork {

// The subset of a glTF 2.0 document the renderer reads, with glTF's own
// member names. Everything else in the JSON is ignored.

struct Accessor {
    std::optional<size_t> bufferView;
    size_t byteOffset = 0;
    uint32_t componentType = 0;
    size_t count = 0;
    std::string type;
    std::optional<std::vector<double>> min;
    std::optional<std::vector<double>> max;
};

struct BufferView {
    size_t byteOffset = 0;
    size_t byteLength = 0;
    std::optional<size_t> byteStride;
};

struct Primitive {
    std::map<std::string, size_t> attributes;
    std::optional<size_t> indices;
    std::optional<uint32_t> mode;
};

struct Mesh {
    std::vector<Primitive> primitives;
};

struct Node {
    std::vector<size_t> children;
    std::optional<std::array<float, 3>> translation;
    std::optional<std::array<float, 4>> rotation;
    std::optional<std::array<float, 3>> scale;
    std::optional<std::array<float, 16>> matrix;
    std::optional<size_t> mesh;
    std::optional<size_t> skin;
};

struct Skin {
    std::vector<size_t> joints;
    std::optional<size_t> inverseBindMatrices;
};

struct Target {
    std::optional<size_t> node;
    std::string path;
};

struct Channel {
    size_t sampler = 0;
    Target target;
};

struct Sampler {
    size_t input = 0;
    size_t output = 0;
    std::optional<std::string> interpolation;
};

struct Animation {
    std::vector<Channel> channels;
    std::vector<Sampler> samplers;
};

struct Image {
    std::optional<size_t> bufferView;
};

struct Document {
    std::vector<Accessor> accessors;
    std::vector<BufferView> bufferViews;
    std::vector<Mesh> meshes;
    std::vector<Node> nodes;
    std::vector<Skin> skins;
    std::vector<Animation> animations;
    std::vector<Image> images;
};

// Strict: a member given twice, a value of the wrong type, a negative index or
// an array of the wrong length refuses the whole document.
std::optional<Document> decode_document(std::string_view json);

} // namespace quendry::graphics::artwork
