#pragma once

#include "support/glb_writer.hpp"

#include <cstdint>
#include <vector>

namespace quendry::test {

// A small valid rigged model: a quad of 4 vertices (2 triangles) skinned to
// two joints, root node 0 and its child node 1 one unit up, a mesh node 2,
// one animation turning node 1 and a 2 x 2 RGBA texture. Cases change its
// document or add accessors before building it.
struct ModelFixture {
    GlbBuilder glb;
    size_t positions = 0;
    size_t uvs = 0;
    size_t joints = 0;
    size_t weights = 0;
    size_t indices = 0;
    size_t inverse_bind = 0;
    size_t times = 0;
    size_t rotations = 0;
    size_t image_view = 0;

    nlohmann::json& doc() { return glb.document(); }
    nlohmann::json& primitive() { return glb.document()["meshes"][0]["primitives"][0]; }
    std::vector<uint8_t> build() const { return glb.build(); }
};

ModelFixture make_model_fixture();

// The texture of the fixture, RGBA.
std::vector<uint8_t> fixture_texture_pixels();

} // namespace quendry::test
