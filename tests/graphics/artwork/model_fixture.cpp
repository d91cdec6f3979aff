/*
 * Builds the shared rigged-model fixture. The vertex, skin and animation arrays are added to a
 * GlbBuilder as accessors and the PNG texture as a raw buffer view, and the returned indices are
 * then wired into a hand-written glTF JSON document. The accessor indices are kept in the fixture
 * so that cases can point document entries at them or replace them. Nothing is serialised here:
 * build() on the returned fixture makes the file, so edits made to the document after this call
 * are what the loader sees.
 */
#include "model_fixture.hpp"

#include "support/png_writer.hpp"

namespace quendry::test {

std::vector<uint8_t> fixture_texture_pixels()
{
    // Sixteen bytes, four per pixel of the 2 x 2 texture; model_test compares the decoded texture
    // against this same function.
    return {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 40};
}

ModelFixture make_model_fixture()
{
    ModelFixture f;
    // Four corners of a unit quad in the z = 0 plane, three floats per vertex; vertex 2 is (1, 1,
    // 0).
    const float positions[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    const float uvs[] = {0, 0, 1, 0, 1, 1, 0, 1};
    // Only the first of the four slots carries weight 1, so vertices 0 and 1 are bound wholly to
    // joint 0 and vertices 2 and 3 wholly to joint 1.
    const uint8_t joints[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    const float weights[] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    // Two triangles sharing the 0-2 diagonal cover the quad, and every index stays below the
    // vertex count of 4.
    const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
    // Joint 0 sits at the origin, joint 1 one unit up.
    const float inverse_bind[] = {
        1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, //
        1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1, //
    };
    // Key times 0, 1 and 2 pair one to one with the three rotation keys, and the last time gives
    // the clip a duration of 2.
    const float times[] = {0.0f, 1.0f, 2.0f};
    // A quarter turn about z and back.
    const float rotations[] = {0, 0, 0, 1, 0, 0, 0.70710678f, 0.70710678f, 0, 0, 0, 1};

    // Each add_ call returns the accessor's index in the document, which the JSON below refers to;
    // the type string sets how many components make one element.
    f.positions = f.glb.add_floats(positions, "VEC3");
    f.uvs = f.glb.add_floats(uvs, "VEC2");
    f.joints = f.glb.add_bytes(joints, "VEC4");
    f.weights = f.glb.add_floats(weights, "VEC4");
    f.indices = f.glb.add_u16(indices);
    f.inverse_bind = f.glb.add_floats(inverse_bind, "MAT4");
    f.times = f.glb.add_floats(times, "SCALAR");
    f.rotations = f.glb.add_floats(rotations, "VEC4");
    const std::vector<uint8_t> texture = fixture_texture_pixels();
    // The image is stored as a buffer view rather than an accessor because a glTF image refers to
    // a bufferView.
    f.image_view = f.glb.add_view(encode_png(2, 2, texture));

    nlohmann::json& doc = f.glb.document();
    doc["scene"] = 0;
    // The scene roots are nodes 0 and 2; node 1 is reached only through node 0's children, which
    // is where the loader takes its parent from.
    doc["scenes"] = {{{"nodes", {0, 2}}}};
    doc["nodes"] = {
        {{"name", "root"}, {"children", {1}}, {"translation", {0, 0, 0}}},
        {{"name", "tip"}, {"translation", {0, 1, 0}}, {"rotation", {0, 0, 0, 1}}, {"scale", {1, 1, 1}}},
        {{"name", "body"}, {"mesh", 0}, {"skin", 0}},
    };
    // Mode 4 is a glTF triangle list; material 0 leads through textures[0] to images[0], the
    // embedded PNG.
    doc["meshes"] = {{{"primitives",
        {{{"attributes",
              {{"POSITION", f.positions}, {"TEXCOORD_0", f.uvs}, {"JOINTS_0", f.joints}, {"WEIGHTS_0", f.weights}}},
            {"indices", f.indices}, {"mode", 4}, {"material", 0}}}}}};
    // The two skin joints line up with the two inverse bind matrices and with joint bytes 0 and 1
    // in the vertex data.
    doc["skins"] = {{{"joints", {0, 1}}, {"inverseBindMatrices", f.inverse_bind}}};
    doc["animations"]
        = {{{"name", "idle"}, {"channels", {{{"sampler", 0}, {"target", {{"node", 1}, {"path", "rotation"}}}}}},
            {"samplers", {{{"input", f.times}, {"output", f.rotations}, {"interpolation", "LINEAR"}}}}}};
    doc["images"] = {{{"bufferView", f.image_view}, {"mimeType", "image/png"}}};
    doc["materials"] = {{{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}}}}};
    doc["textures"] = {{{"source", 0}}};
    return f;
}

} // namespace quendry::test
