#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendry::graphics::artwork {

// The subset of a glTF 2.0 document the renderer reads, with glTF's own
// member names. Everything else in the JSON is ignored. Each record's field
// table is in document.cpp, where the record codec reads them.

struct Accessor {
    std::optional<size_t> bufferView;
    size_t byteOffset = 0;
    uint32_t componentType = 0;
    size_t count = 0;
    std::string type;
    std::optional<std::vector<double>> min;
    std::optional<std::vector<double>> max;
    static constexpr std::string_view record_name = "Accessor";
    static constexpr auto record_fields();
};

struct BufferView {
    size_t byteOffset = 0;
    size_t byteLength = 0;
    std::optional<size_t> byteStride;
    static constexpr std::string_view record_name = "BufferView";
    static constexpr auto record_fields();
};

struct Primitive {
    std::map<std::string, size_t> attributes;
    std::optional<size_t> indices;
    std::optional<uint32_t> mode;
    static constexpr std::string_view record_name = "Primitive";
    static constexpr auto record_fields();
};

struct Mesh {
    std::vector<Primitive> primitives;
    static constexpr std::string_view record_name = "Mesh";
    static constexpr auto record_fields();
};

struct Node {
    std::vector<size_t> children;
    // 3, 4 (x, y, z, w), 3 and 16 numbers; decode_document refuses other lengths.
    std::optional<std::vector<float>> translation;
    std::optional<std::vector<float>> rotation;
    std::optional<std::vector<float>> scale;
    std::optional<std::vector<float>> matrix;
    std::optional<size_t> mesh;
    std::optional<size_t> skin;
    static constexpr std::string_view record_name = "Node";
    static constexpr auto record_fields();
};

struct Skin {
    std::vector<size_t> joints;
    std::optional<size_t> inverseBindMatrices;
    static constexpr std::string_view record_name = "Skin";
    static constexpr auto record_fields();
};

struct Target {
    std::optional<size_t> node;
    std::string path;
    static constexpr std::string_view record_name = "Target";
    static constexpr auto record_fields();
};

struct Channel {
    size_t sampler = 0;
    Target target;
    static constexpr std::string_view record_name = "Channel";
    static constexpr auto record_fields();
};

struct Sampler {
    size_t input = 0;
    size_t output = 0;
    std::optional<std::string> interpolation;
    static constexpr std::string_view record_name = "Sampler";
    static constexpr auto record_fields();
};

struct Animation {
    std::vector<Channel> channels;
    std::vector<Sampler> samplers;
    static constexpr std::string_view record_name = "Animation";
    static constexpr auto record_fields();
};

struct Image {
    std::optional<size_t> bufferView;
    static constexpr std::string_view record_name = "Image";
    static constexpr auto record_fields();
};

struct Document {
    std::vector<Accessor> accessors;
    std::vector<BufferView> bufferViews;
    std::vector<Mesh> meshes;
    std::vector<Node> nodes;
    std::vector<Skin> skins;
    std::vector<Animation> animations;
    std::vector<Image> images;
    static constexpr std::string_view record_name = "Document";
    static constexpr auto record_fields();
};

// Strict: a member given twice, a value of the wrong type, a negative index,
// a number beyond float range or an array of the wrong length refuses the
// whole document.
std::optional<Document> decode_document(std::string_view json);

} // namespace quendry::graphics::artwork
