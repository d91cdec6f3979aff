/*
 * Tests load_model against the fixture. One case checks each field read from the untouched file,
 * and tables of one-edit variants then show which departures are still accepted and which produce
 * a given ModelError. Each case builds a fresh fixture, applies its change to the JSON or the
 * buffer, serialises and loads, so no case affects another. Errors are compared whole, kind and
 * text together, so a case fails if the right kind of problem is reported by a different check.
 * Further tests cover malformed GLB containers, the rest transform of a single node and a node
 * listed by two parents.
 */
#include "graphics/artwork/model.hpp"

#include "model_fixture.hpp"
#include "support/png_writer.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace quendry::graphics::artwork;
using nlohmann::json;
using quendry::test::make_model_fixture;
using quendry::test::ModelFixture;

namespace {

// Shorthand for the error given to a file that is sound glTF but breaks one of the model loader's
// own rules.
ModelError invalid(std::string_view text)
{
    return ModelError::invalid(text);
}

// Wraps a glTF-level error; the empty default text is what cases such as OutOfRange expect.
ModelError gltf(GltfErrorKind kind, std::string_view text = {})
{
    return ModelError::from(GltfError {kind, text});
}

// Replaces the value of an accessor with new floats of the given type.
void replace_floats(ModelFixture& f, const char* attribute, std::vector<float> values, const char* type)
{
    // The old accessor stays in the file unused; only the attribute is pointed at the newly added
    // one.
    f.primitive()["attributes"][attribute] = f.glb.add_floats(values, type);
}

} // namespace

TEST(Model, LoadsTheFixture)
{
    auto model = load_model(make_model_fixture().build());
    ASSERT_TRUE(model) << model.error().text;
    EXPECT_EQ(model->positions.size(), 4u);
    EXPECT_EQ(model->positions[2], (Vec3 {1, 1, 0}));
    EXPECT_EQ(model->uvs[1], (std::array<float, 2> {1, 0}));
    // Vertex 3 is bound to joint 1 in the fixture, so its joint slots read {1, 0, 0, 0}.
    EXPECT_EQ(model->joints[3], (std::array<uint8_t, 4> {1, 0, 0, 0}));
    EXPECT_EQ(model->weights[0], (std::array<float, 4> {1, 0, 0, 0}));
    // The 16-bit indices stored in the file come back widened to uint32_t.
    EXPECT_EQ(model->indices, (std::vector<uint32_t> {0, 1, 2, 0, 2, 3}));
    ASSERT_EQ(model->nodes.size(), 3u);
    EXPECT_EQ(model->nodes[0].parent, std::nullopt);
    // Node 1 has no parent field in the file; its parent comes from node 0's children list.
    EXPECT_EQ(model->nodes[1].parent, 0u);
    EXPECT_EQ(model->nodes[1].translation, (Vec3 {0, 1, 0}));
    // Node 2 sets no scale, so this is the default.
    EXPECT_EQ(model->nodes[2].scale, (Vec3 {1, 1, 1}));
    EXPECT_EQ(model->skin_joints, (std::vector<size_t> {0, 1}));
    ASSERT_EQ(model->inverse_bind.size(), 2u);
    // Element 13 is the y translation of a column-major 4 x 4 matrix, so the second inverse bind
    // matrix undoes joint 1's one-unit lift.
    EXPECT_EQ(model->inverse_bind[1][13], -1.0f);
    // The clip lasts until the fixture's last key time, 2.
    EXPECT_EQ(model->clip.duration, 2.0f);
    ASSERT_EQ(model->clip.tracks.size(), 1u);
    EXPECT_EQ(model->clip.tracks[0].path, ClipPath::Rotation);
    EXPECT_EQ(model->texture.width, 2u);
    // Matching the raw pixels shows that the RGBA texture comes through the PNG round trip
    // unchanged.
    EXPECT_EQ(model->texture.pixels, quendry::test::fixture_texture_pixels());
}

TEST(Model, AcceptedVariants)
{
    struct Case {
        const char* label;
        std::function<void(ModelFixture&)> change;
    };
    // Each change departs from the fixture yet must still load: no mode, 32-bit indices, a
    // three-channel texture, a weights channel beside the rotation channel, and a broken mesh that
    // is not the first.
    const Case cases[] = {
        {"no mode", [](ModelFixture& f) { f.primitive().erase("mode"); }},
        {"32-bit indices",
            [](ModelFixture& f) { f.primitive()["indices"] = f.glb.add_u32(std::vector<uint32_t> {3, 2, 1}); }},
        {"an RGB texture",
            [](ModelFixture& f) {
                quendry::test::PngOptions rgb;
                rgb.channels = 3;
                // The RGB image is 1 x 2, so six bytes, unlike the RGBA texture of the fixture.
                f.doc()["images"][0]["bufferView"]
                    = f.glb.add_view(quendry::test::encode_png(1, 2, std::vector<uint8_t> {1, 2, 3, 4, 5, 6}, rgb));
            }},
        {"a weights channel beside the clip",
            [](ModelFixture& f) {
                f.doc()["animations"][0]["channels"].push_back(
                    {{"sampler", 0}, {"target", {{"node", 1}, {"path", "weights"}}}});
            }},
        {"a second mesh that is broken",
            [](ModelFixture& f) { f.doc()["meshes"].push_back({{"primitives", json::array({json::object()})}}); }},
    };
    for (const auto& c : cases) {
        ModelFixture f = make_model_fixture();
        c.change(f);
        auto model = load_model(f.build());
        // EXPECT rather than ASSERT lets every case run and report even after one of them fails.
        EXPECT_TRUE(model) << c.label << ": " << (model ? "" : model.error().text);
    }
}

TEST(Model, BadModels)
{
    struct Case {
        const char* label;
        std::function<void(ModelFixture&)> change;
        // Compared with the loader's error as a whole, so both the kind and the text must match.
        ModelError expected;
    };
    // Each case makes a single edit, so the expected error shows which check catches that
    // departure; where an edit breaks two rules, the expected error shows which check comes first.
    const Case cases[] = {
        {"no meshes", [](ModelFixture& f) { f.doc().erase("meshes"); }, invalid("no mesh")},
        {"mesh without primitives", [](ModelFixture& f) { f.doc()["meshes"][0]["primitives"] = json::array(); },
            invalid("no mesh")},
        {"triangle strip", [](ModelFixture& f) { f.primitive()["mode"] = 5; }, invalid("not a triangle list")},
        {"no POSITION", [](ModelFixture& f) { f.primitive()["attributes"].erase("POSITION"); },
            invalid("missing vertex attribute")},
        {"no TEXCOORD_0", [](ModelFixture& f) { f.primitive()["attributes"].erase("TEXCOORD_0"); },
            invalid("missing vertex attribute")},
        {"no JOINTS_0", [](ModelFixture& f) { f.primitive()["attributes"].erase("JOINTS_0"); },
            invalid("missing vertex attribute")},
        {"no WEIGHTS_0", [](ModelFixture& f) { f.primitive()["attributes"].erase("WEIGHTS_0"); },
            invalid("missing vertex attribute")},
        {"POSITION accessor past the table", [](ModelFixture& f) { f.primitive()["attributes"]["POSITION"] = 99; },
            gltf(GltfErrorKind::OutOfRange)},
        {"POSITION as VEC4", [](ModelFixture& f) { replace_floats(f, "POSITION", std::vector<float>(16), "VEC4"); },
            invalid("expected VEC3")},
        {"TEXCOORD_0 as VEC3", [](ModelFixture& f) { replace_floats(f, "TEXCOORD_0", std::vector<float>(12), "VEC3"); },
            invalid("expected VEC2")},
        {"JOINTS_0 as VEC2",
            [](ModelFixture& f) {
                // Eight bytes as VEC2 give four elements, matching the four vertices, so only the
                // element type is wrong.
                f.primitive()["attributes"]["JOINTS_0"] = f.glb.add_bytes(std::vector<uint8_t>(8), "VEC2");
            },
            invalid("expected VEC4 joints")},
        {"16-bit JOINTS_0",
            [](ModelFixture& f) {
                // A VEC4 of the right count but with 16-bit components; it is refused at the glTF
                // level for its component type, not by the layout check.
                f.primitive()["attributes"]["JOINTS_0"] = f.glb.add_u16(std::vector<uint16_t>(16), "VEC4");
            },
            gltf(GltfErrorKind::Unsupported, "component type")},
        {"WEIGHTS_0 as VEC3", [](ModelFixture& f) { replace_floats(f, "WEIGHTS_0", std::vector<float>(12), "VEC3"); },
            invalid("expected VEC4 weights")},
        {"normalised byte weights",
            [](ModelFixture& f) {
                // Normalised byte weights are refused by component type rather than converted to
                // floats.
                f.primitive()["attributes"]["WEIGHTS_0"] = f.glb.add_bytes(std::vector<uint8_t>(16, 64), "VEC4");
            },
            gltf(GltfErrorKind::Unsupported, "component type")},
        {"no indices", [](ModelFixture& f) { f.primitive().erase("indices"); }, invalid("no indices")},
        {"float indices",
            [](ModelFixture& f) {
                // Three float indices form one triangle, so only the component type is wrong.
                f.primitive()["indices"] = f.glb.add_floats(std::vector<float> {0, 1, 2}, "SCALAR");
            },
            gltf(GltfErrorKind::Unsupported, "index accessor")},
        {"one texture coordinate too few",
            [](ModelFixture& f) { replace_floats(f, "TEXCOORD_0", std::vector<float>(6), "VEC2"); },
            invalid("attribute counts differ")},
        {"one weight set too many",
            [](ModelFixture& f) { replace_floats(f, "WEIGHTS_0", std::vector<float>(20, 0.25f), "VEC4"); },
            invalid("attribute counts differ")},
        {"index count not a multiple of 3",
            [](ModelFixture& f) { f.primitive()["indices"] = f.glb.add_u16(std::vector<uint16_t> {0, 1, 2, 0, 2}); },
            invalid("indices out of range")},
        {"index equal to the vertex count",
            [](ModelFixture& f) { f.primitive()["indices"] = f.glb.add_u16(std::vector<uint16_t> {0, 1, 4}); },
            invalid("indices out of range")},
        {"matrix node",
            [](ModelFixture& f) { f.doc()["nodes"][1]["matrix"] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; },
            invalid("matrix node")},
        {"child out of range", [](ModelFixture& f) { f.doc()["nodes"][0]["children"].push_back(3); },
            invalid("child out of range")},
        {"no skin", [](ModelFixture& f) { f.doc().erase("skins"); }, invalid("no skin")},
        {"joint node out of range", [](ModelFixture& f) { f.doc()["skins"][0]["joints"][1] = 3; },
            invalid("joint node out of range")},
        {"no inverse bind matrices", [](ModelFixture& f) { f.doc()["skins"][0].erase("inverseBindMatrices"); },
            invalid("no inverse bind matrices")},
        {"inverse bind matrices as VEC4",
            [](ModelFixture& f) {
                // 32 floats as VEC4 make eight elements against two joints, yet the expected error
                // is the type, so the type is checked before the count.
                f.doc()["skins"][0]["inverseBindMatrices"] = f.glb.add_floats(std::vector<float>(32), "VEC4");
            },
            invalid("expected MAT4")},
        {"10 joints, 9 inverse bind matrices",
            [](ModelFixture& f) {
                // Ten joints repeating nodes 0 to 2 are all in range, so the only fault left is
                // the count.
                f.doc()["skins"][0]["joints"] = {0, 1, 2, 0, 1, 2, 0, 1, 2, 0};
                // 9 x 16 floats form nine MAT4 elements, one short of the ten joints.
                f.doc()["skins"][0]["inverseBindMatrices"] = f.glb.add_floats(std::vector<float>(9 * 16), "MAT4");
            },
            invalid("inverse bind count differs from joints")},
        {"joint byte 200 with weight 0",
            [](ModelFixture& f) {
                // The last vertex's fourth slot names joint 200 while its weight is 0; it is still
                // refused as an index, although it adds nothing to the pose.
                f.primitive()["attributes"]["JOINTS_0"]
                    = f.glb.add_bytes(std::vector<uint8_t> {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 200}, "VEC4");
            },
            invalid("joint index out of range")},
        {"channel without node",
            [](ModelFixture& f) { f.doc()["animations"][0]["channels"][0]["target"].erase("node"); },
            invalid("channel without node")},
        {"channel node out of range",
            [](ModelFixture& f) { f.doc()["animations"][0]["channels"][0]["target"]["node"] = 3; },
            invalid("channel node out of range")},
        {"sampler out of range", [](ModelFixture& f) { f.doc()["animations"][0]["channels"][0]["sampler"] = 1; },
            invalid("sampler out of range")},
        {"cubic spline sampler after a good animation",
            [](ModelFixture& f) {
                // A copy of the valid first animation, so the first still loads; the error raised
                // by the second shows that later animations are checked as well.
                json second = f.doc()["animations"][0];
                second["samplers"][0]["interpolation"] = "CUBICSPLINE";
                f.doc()["animations"].push_back(second);
            },
            invalid("cubic spline animation")},
        {"rotation keys as VEC3",
            [](ModelFixture& f) {
                // Nine floats as VEC3 give three keys, matching the three times, so only the width
                // is wrong for a rotation.
                f.doc()["animations"][0]["samplers"][0]["output"] = f.glb.add_floats(std::vector<float>(9), "VEC3");
            },
            invalid("channel value layout")},
        {"no key times",
            [](ModelFixture& f) {
                // Zero key times are reported as a layout fault rather than as a failed read.
                f.doc()["animations"][0]["samplers"][0]["input"] = f.glb.add_floats(std::vector<float> {}, "SCALAR");
            },
            invalid("channel value layout")},
        {"key times read as floats fail as glTF",
            [](ModelFixture& f) { f.doc()["animations"][0]["samplers"][0]["input"] = f.indices; },
            gltf(GltfErrorKind::Unsupported, "component type")},
        {"no animations", [](ModelFixture& f) { f.doc().erase("animations"); }, invalid("no idle clip")},
        {"only a weights channel",
            [](ModelFixture& f) { f.doc()["animations"][0]["channels"][0]["target"]["path"] = "weights"; },
            invalid("no idle clip")},
        {"no images", [](ModelFixture& f) { f.doc().erase("images"); }, invalid("no texture")},
        {"external image", [](ModelFixture& f) { f.doc()["images"][0] = {{"uri", "fur.png"}}; },
            invalid("external image")},
        {"image view past the table", [](ModelFixture& f) { f.doc()["images"][0]["bufferView"] = 99; },
            gltf(GltfErrorKind::OutOfRange)},
        {"image view past the binary chunk",
            [](ModelFixture& f) { f.doc()["bufferViews"][f.image_view]["byteLength"] = 100000; },
            gltf(GltfErrorKind::OutOfRange)},
        {"image that is not a PNG",
            [](ModelFixture& f) {
                // Eight bytes without the PNG signature; the decoder's NotPng error reaches the
                // caller wrapped in a ModelError.
                const std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 0, 0};
                f.doc()["images"][0]["bufferView"] = f.glb.add_view(gif);
            },
            ModelError::from(PngError {PngErrorKind::NotPng, {}, 0})},
        {"greyscale texture",
            [](ModelFixture& f) {
                quendry::test::PngOptions grey;
                grey.channels = 4;
                // The header declares colour type 0, greyscale in the PNG standard, and the
                // decoder refuses it on that field.
                grey.colour_type = 0;
                f.doc()["images"][0]["bufferView"]
                    = f.glb.add_view(quendry::test::encode_png(1, 1, std::vector<uint8_t> {1, 2, 3, 4}, grey));
            },
            ModelError::from(PngError {PngErrorKind::Unsupported, "colour type", 0})},
        {"accessor without count", [](ModelFixture& f) { f.doc()["accessors"][0].erase("count"); },
            gltf(GltfErrorKind::Json)},
    };
    // ASSERT_FALSE ends the whole test at the first case that loads, since error() is only valid
    // on a failed load.
    for (const auto& c : cases) {
        ModelFixture f = make_model_fixture();
        c.change(f);
        auto model = load_model(f.build());
        ASSERT_FALSE(model) << c.label;
        EXPECT_EQ(model.error(), c.expected) << c.label << ": got \"" << model.error().text << "\"";
    }
}

TEST(Model, ContainerFaults)
{
    ModelFixture f = make_model_fixture();
    // The same JSON and binary chunk are wrapped again by hand, so that only the container layout
    // differs from a valid file.
    const std::string json = f.doc().dump();
    quendry::test::GlbLayout json_only;
    // A container holding the JSON chunk with no binary chunk after it.
    json_only.with_bin = false;
    quendry::test::GlbLayout swapped;
    // The second layout writes these type codes into the chunk headers in place of the defaults;
    // both layouts must fail as a Format error.
    swapped.json_type = 0x004E4942;
    swapped.bin_type = 0x4E4F534A;
    for (const auto& layout : {json_only, swapped}) {
        auto model = load_model(quendry::test::glb_container(json, f.glb.bin(), layout));
        ASSERT_FALSE(model);
        EXPECT_EQ(model.error(), gltf(GltfErrorKind::Format));
    }
}

TEST(Model, NodeTransforms)
{
    struct Case {
        const char* label;
        json node;
        NodeRest expected;
    };
    // Worked cases: a zero quaternion becomes the identity; (0, 0, 0, 2) divided by its length 2
    // is the identity; (0, 3, 0, 4) has length 5 and becomes (0, 0.6, 0, 0.8).
    const Case cases[] = {
        {"defaults", json::object(), NodeRest {}},
        {"zero rotation is no rotation", {{"rotation", {0, 0, 0, 0}}}, NodeRest {}},
        {"rotation divided by its length", {{"rotation", {0, 0, 0, 2}}}, NodeRest {}},
        {"given values", {{"translation", {1, 2, 3}}, {"rotation", {0, 3, 0, 4}}, {"scale", {2, 2, 2}}},
            NodeRest {{1, 2, 3}, {0, 0.6f, 0, 0.8f}, {2, 2, 2}, std::nullopt}},
    };
    for (const auto& c : cases) {
        // A one-node document is decoded directly, without the GLB container or the model checks,
        // so node_transform is tested alone.
        auto doc = decode_document(json {{"nodes", {c.node}}}.dump());
        ASSERT_TRUE(doc) << c.label;
        auto rest = node_transform(doc->nodes.at(0));
        ASSERT_TRUE(rest) << c.label;
        EXPECT_EQ(rest->translation, c.expected.translation) << c.label;
        EXPECT_EQ(rest->rotation, c.expected.rotation) << c.label;
        EXPECT_EQ(rest->scale, c.expected.scale) << c.label;
    }
    // A node with both a translation and a matrix is still refused for its matrix, and the error
    // compares equal to the plain text.
    auto with_matrix
        = decode_document(R"({"nodes":[{"translation":[1,0,0],"matrix":[1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1]}]})");
    ASSERT_TRUE(with_matrix);
    EXPECT_EQ(node_transform(with_matrix->nodes.at(0)).error(), "matrix node");
}

TEST(Model, NodeListedByTwoParentsKeepsTheLater)
{
    ModelFixture f = make_model_fixture();
    // Node 1 is now listed in the children of both node 0 and node 2; the parent kept is the one
    // later in the node array.
    f.doc()["nodes"][2]["children"] = {1};
    auto model = load_model(f.build());
    ASSERT_TRUE(model);
    EXPECT_EQ(model->nodes[1].parent, 2u);
}
