#include "graphics/artwork/gltf.hpp"

#include "support/glb_writer.hpp"

#include <gtest/gtest.h>

using namespace quendry::graphics::artwork;
using quendry::test::glb_container;
using quendry::test::GlbLayout;

namespace {

const std::vector<uint8_t> BIN = {1, 2, 3, 4, 5, 6, 7, 8};

std::vector<uint8_t> file(std::string_view json, const GlbLayout& layout = {})
{
    return glb_container(json, BIN, layout);
}

template <typename Change> GlbLayout layout(Change change)
{
    GlbLayout l;
    change(l);
    return l;
}

std::optional<GltfErrorKind> error_of(const std::vector<uint8_t>& bytes)
{
    auto result = parse_glb(bytes);
    if (result) {
        return std::nullopt;
    }
    return result.error().kind;
}

} // namespace

TEST(Glb, ReadsTheContainer)
{
    auto bytes = file(R"({"asset":{"version":"2.0"},"scene":0,"nodes":[{"name":"a"}]})");
    auto glb = parse_glb(bytes);
    ASSERT_TRUE(glb);
    EXPECT_EQ(glb->document.nodes.size(), 1u);
    // The binary chunk is a view of the input, not a copy.
    const size_t json_length = bytes[12];
    EXPECT_EQ(glb->bin.data(), bytes.data() + 28 + json_length);
    EXPECT_EQ(std::vector<uint8_t>(glb->bin.begin(), glb->bin.end()), BIN);
}

TEST(Glb, ContainerErrors)
{
    const std::string json = R"({"asset":{"version":"2.0"}})";
    auto valid = file(json);
    auto with = [&](auto change) {
        auto bytes = valid;
        change(bytes);
        return bytes;
    };
    auto json_first_bin_second = [&] {
        // The chunks swapped: BIN first, then JSON.
        GlbLayout layout;
        layout.json_type = 0x004E4942;
        layout.bin_type = 0x4E4F534A;
        return file(json, layout);
    };
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
        std::optional<GltfErrorKind> expected;
    };
    const Case cases[] = {
        {"empty", {}, GltfErrorKind::Format},
        {"three bytes", {'g', 'l', 'T'}, GltfErrorKind::Format},
        {"wrong magic", with([](auto& b) { b[0] = 'G'; }), GltfErrorKind::Format},
        {"magic only", {'g', 'l', 'T', 'F', 2, 0, 0}, GltfErrorKind::Format},
        {"version 1", file(json, layout([](GlbLayout& l) { l.version = 1; })), GltfErrorKind::Format},
        {"header only", std::vector<uint8_t>(valid.begin(), valid.begin() + 19), GltfErrorKind::Format},
        {"first chunk not JSON", file(json, layout([](GlbLayout& l) { l.json_type = 0x4E4F534B; })),
            GltfErrorKind::Format},
        {"JSON length one past the end", with([](auto& b) { b[12] = uint8_t(b.size() - 20 + 1); }),
            GltfErrorKind::Format},
        {"JSON chunk only", file(json, layout([](GlbLayout& l) { l.with_bin = false; })), GltfErrorKind::Format},
        {"BIN header cut", std::vector<uint8_t>(valid.begin(), valid.end() - 8 - 4), GltfErrorKind::Format},
        {"wrong chunk order", json_first_bin_second(), GltfErrorKind::Format},
        {"blank where the BIN type has its zero byte",
            file(json, layout([](GlbLayout& l) { l.bin_type = 0x204E4942; })), GltfErrorKind::Format},
        {"BIN longer than the file", with([](auto& b) { b.pop_back(); }), GltfErrorKind::Format},
        {"wrong total length", file(json, layout([](GlbLayout& l) { l.total_length = 3; })), std::nullopt},
        {"bytes after the BIN chunk", with([](auto& b) { b.insert(b.end(), {9, 9, 9}); }), std::nullopt},
        {"not JSON", file("{\"asset\":"), GltfErrorKind::Json},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(error_of(c.bytes), c.expected) << c.label;
    }
}

TEST(GltfDocument, DecodingRules)
{
    struct Case {
        const char* label;
        const char* json;
        bool ok;
    };
    const Case cases[] = {
        {"members outside the subset", R"({"asset":{"version":"2.0"},"extensionsUsed":["x"],"scenes":[{}]})", true},
        {"unknown member inside a record", R"({"nodes":[{"name":"n","extras":{"a":[1,2]}}]})", true},
        {"accessor without count", R"({"accessors":[{"componentType":5126,"type":"VEC3"}]})", false},
        {"accessor without type", R"({"accessors":[{"componentType":5126,"count":1}]})", false},
        {"complete accessor", R"({"accessors":[{"componentType":5126,"count":1,"type":"VEC3","min":[0,0,0]}]})", true},
        {"buffer view without length", R"({"bufferViews":[{"byteOffset":0}]})", false},
        {"channel without target", R"({"animations":[{"channels":[{"sampler":0}]}]})", false},
        {"sampler without output", R"({"animations":[{"samplers":[{"input":0}]}]})", false},
        {"sampler without interpolation", R"({"animations":[{"samplers":[{"input":0,"output":1}]}]})", true},
        {"member twice at the top", R"({"nodes":[],"nodes":[]})", false},
        {"member twice in a record", R"({"nodes":[{"mesh":0,"mesh":1}]})", false},
        {"same member in two records", R"({"nodes":[{"mesh":0},{"mesh":1}]})", true},
        {"negative index", R"({"nodes":[{"mesh":-1}]})", false},
        {"index written as 3.0", R"({"nodes":[{"mesh":3.0}]})", false},
        {"index with an exponent", R"({"nodes":[{"mesh":1e2}]})", false},
        {"index as text", R"({"nodes":[{"mesh":"0"}]})", false},
        {"index beyond 64 bits", R"({"nodes":[{"mesh":18446744073709551616}]})", false},
        {"component type beyond 32 bits", R"({"accessors":[{"componentType":4294967296,"count":1,"type":"X"}]})",
            false},
        {"translation of two numbers", R"({"nodes":[{"translation":[1,2]}]})", false},
        {"rotation of five numbers", R"({"nodes":[{"rotation":[0,0,0,1,0]}]})", false},
        {"matrix of 16 integers", R"({"nodes":[{"matrix":[1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1]}]})", true},
        {"scale beyond float range", R"({"nodes":[{"scale":[1e39,1,1]}]})", false},
        {"children with a text", R"({"nodes":[{"children":[1,"2"]}]})", false},
        {"null for an optional member", R"({"nodes":[{"mesh":null}]})", true},
        {"null for a defaulted member", R"({"nodes":[{"children":null}]})", false},
        {"attributes not an object", R"({"meshes":[{"primitives":[{"attributes":[0]}]}]})", false},
        {"attribute index negative", R"({"meshes":[{"primitives":[{"attributes":{"POSITION":-1}}]}]})", false},
        {"a record given as a text", R"({"nodes":["root"]})", false},
        {"a member of an ignored record given twice", R"({"nodes":[{"name":"a","name":"b"}]})", true},
        {"top level a number", "3", false},
        {"trailing text", R"({} x)", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decode_document(c.json).has_value(), c.ok) << c.label;
    }
}

TEST(GltfDocument, DefaultsAndValues)
{
    auto doc = decode_document(R"({
        "accessors": [{"componentType": 5123, "count": 7, "type": "SCALAR", "bufferView": 2}],
        "bufferViews": [{"byteLength": 12, "byteStride": 4}],
        "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "NORMAL": 1}, "mode": 4}]}],
        "nodes": [{"children": [1, 2], "translation": [1, 2.5, -3], "rotation": [0, 0, 0, 1]}, {}],
        "skins": [{"joints": [0, 1], "inverseBindMatrices": 3}],
        "animations": [{"channels": [{"sampler": 0, "target": {"node": 1, "path": "rotation"}}],
                        "samplers": [{"input": 4, "output": 5, "interpolation": "STEP"}]}],
        "images": [{"bufferView": 6, "mimeType": "image/png"}, {"uri": "texture.png"}]
    })");
    ASSERT_TRUE(doc);
    const Accessor& acc = doc->accessors.at(0);
    EXPECT_EQ(acc.bufferView, 2u);
    EXPECT_EQ(acc.byteOffset, 0u);
    EXPECT_EQ(acc.componentType, 5123u);
    EXPECT_EQ(acc.count, 7u);
    EXPECT_EQ(acc.type, "SCALAR");
    EXPECT_EQ(doc->bufferViews.at(0).byteOffset, 0u);
    EXPECT_EQ(doc->bufferViews.at(0).byteStride, 4u);
    EXPECT_EQ(doc->meshes.at(0).primitives.at(0).attributes.at("NORMAL"), 1u);
    EXPECT_EQ(doc->meshes.at(0).primitives.at(0).indices, std::nullopt);
    const Node& root = doc->nodes.at(0);
    EXPECT_EQ(root.children, (std::vector<size_t> {1, 2}));
    EXPECT_EQ(root.translation, (std::vector<float> {1, 2.5f, -3}));
    EXPECT_EQ(root.scale, std::nullopt);
    EXPECT_TRUE(doc->nodes.at(1).children.empty());
    EXPECT_EQ(doc->skins.at(0).inverseBindMatrices, 3u);
    EXPECT_EQ(doc->animations.at(0).channels.at(0).target.path, "rotation");
    EXPECT_EQ(doc->animations.at(0).samplers.at(0).interpolation, "STEP");
    EXPECT_EQ(doc->images.at(0).bufferView, 6u);
    EXPECT_EQ(doc->images.at(1).bufferView, std::nullopt);

    auto bare = decode_document(R"({"animations":[{"channels":[{"sampler":0,"target":{}}]}]})");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->animations.at(0).channels.at(0).target.node, std::nullopt);
    EXPECT_EQ(bare->animations.at(0).channels.at(0).target.path, "");
}
