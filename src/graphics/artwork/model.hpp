#pragma once

#include "graphics/artwork/clip.hpp"
#include "graphics/artwork/document.hpp"
#include "graphics/artwork/maths.hpp"
#include "graphics/artwork/model_error.hpp"
#include "graphics/artwork/png.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace quendry::graphics::artwork {

// A node's rest transform and its place in the hierarchy.
struct NodeRest {
    Vec3 translation = {0.0f, 0.0f, 0.0f};
    // Unit quaternion.
    Quat rotation = QUAT_IDENTITY;
    Vec3 scale = {1.0f, 1.0f, 1.0f};
    std::optional<size_t> parent;
};

// One skinned, textured, animated mesh. Loading checks every index the later
// stages use: uvs, joints and weights have one entry per position; indices
// come in threes below the vertex count; every joint byte is below the
// number of skin joints; skin joints and parents name existing nodes; there
// is one inverse bind matrix per skin joint.
struct RiggedModel {
    std::vector<Vec3> positions;
    std::vector<std::array<float, 2>> uvs;
    std::vector<std::array<uint8_t, 4>> joints;
    // Used as stored, never renormalised.
    std::vector<std::array<float, 4>> weights;
    std::vector<uint32_t> indices;
    std::vector<NodeRest> nodes;
    std::vector<size_t> skin_joints;
    std::vector<Mat4> inverse_bind;
    IdleClip clip;
    RgbaImage texture;
};

// The rest transform of a glTF node; a node given by a matrix is refused with
// "matrix node". The parent is left empty.
std::expected<NodeRest, std::string_view> node_transform(const Node& node);

// Reads the first primitive of the first mesh, the nodes, the first skin, the
// idle clip and the first image of a binary glTF file.
std::expected<RiggedModel, ModelError> load_model(std::span<const uint8_t> bytes);

} // namespace quendry::graphics::artwork
