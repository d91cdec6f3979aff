// The embedded animals meet every rule of the loader, and the generator
// that makes them writes the same bytes every time.
#include "graphics/artwork/accessor.hpp"
#include "graphics/artwork/animals.hpp"
#include "graphics/artwork/gltf.hpp"
#include "graphics/artwork/model.hpp"

#include "support/process.hpp"
#include "support/temp_env.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace quendry::graphics::artwork;

namespace {

// Upper bound on triangles per animal, taken as the loaded index count divided by 3.
constexpr size_t TRIANGLE_BUDGET = 2000;

} // namespace

TEST(Models, TheTableHoldsTheFifteenNamesInOrder)
{
    const auto rows = animal_models();
    ASSERT_EQ(rows.size(), 15u);
    // Strictly increasing names show that the table is sorted and holds no duplicates.
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_LT(rows[i - 1].name, rows[i].name);
    for (std::string_view name : ANIMAL_NAMES) {
        auto bytes = embedded_model(name);
        ASSERT_TRUE(bytes) << name;
        ASSERT_GE(bytes->size(), 4u);
        // Each embedded file must begin with the four-byte GLB magic text.
        EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(bytes->data()), 4), "glTF") << name;
    }
}

TEST(Models, EveryAnimalLoadsWithinTheBudget)
{
    for (std::string_view name : ANIMAL_NAMES) {
        SCOPED_TRACE(name);
        auto bytes = embedded_model(name);
        ASSERT_TRUE(bytes);
        auto model = load_model(*bytes);
        ASSERT_TRUE(model);
        EXPECT_GT(model->clip.duration, 0.0f);
        // Integer division is exact here, since BadModels shows that an index count which is not a
        // multiple of 3 does not load.
        EXPECT_LE(model->indices.size() / 3, TRIANGLE_BUDGET);
        EXPECT_GT(model->indices.size() / 3, 300u);
        EXPECT_GE(model->skin_joints.size(), 3u);
        for (const auto& w : model->weights) {
            // EXPECT_FLOAT_EQ allows a few units in the last place, so the four weights of each
            // vertex must sum to 1 within rounding.
            EXPECT_FLOAT_EQ(w[0] + w[1] + w[2] + w[3], 1.0f);
        }

        // The file as stored: nodes by parts, 16-bit indices, an RGBA PNG,
        // samplers from 0.
        auto glb = parse_glb(*bytes);
        // The same bytes are parsed again at the glTF level, where the stored form can be seen
        // before the loader converts it.
        ASSERT_TRUE(glb);
        const Document& doc = glb->document;
        for (const Node& node : doc.nodes)
            EXPECT_FALSE(node.matrix);
        const Primitive& primitive = doc.meshes.at(0).primitives.at(0);
        EXPECT_EQ(doc.accessors.at(*primitive.indices).componentType, COMPONENT_U16);
        EXPECT_EQ(doc.accessors.at(primitive.attributes.at("JOINTS_0")).componentType, COMPONENT_U8);
        ASSERT_EQ(doc.animations.size(), 1u);
        for (const Sampler& sampler : doc.animations[0].samplers) {
            // A sampler that names no interpolation counts as LINEAR.
            EXPECT_EQ(sampler.interpolation.value_or("LINEAR"), "LINEAR");
            auto times = read_floats(*glb, sampler.input);
            ASSERT_TRUE(times);
            EXPECT_EQ(times->values.front(), 0.0f);
        }
        const BufferView& image = doc.bufferViews.at(*doc.images.at(0).bufferView);
        ASSERT_GT(image.byteLength, 26u);
        // Byte 24 follows the 8-byte signature, the IHDR length and type of 4 bytes each, and the
        // 8 bytes of width and height, so byteLength must exceed 26.
        EXPECT_EQ(glb->bin[image.byteOffset + 24], 8); // bit depth
        EXPECT_EQ(glb->bin[image.byteOffset + 25], 6); // RGBA
    }
}

TEST(Models, TheIdleClipLoopsWithoutASeam)
{
    for (std::string_view name : ANIMAL_NAMES) {
        SCOPED_TRACE(name);
        auto model = load_model(*embedded_model(name));
        ASSERT_TRUE(model);
        for (const ClipTrack& track : model->clip.tracks) {
            // A rotation key takes four floats; the other paths take three.
            const size_t width = track.path == ClipPath::Rotation ? 4 : 3;
            const size_t keys = track.times.size();
            ASSERT_GE(keys, 2u);
            for (size_t c = 0; c < width; ++c) {
                // Each component of the first key must equal that of the last, so a loop from end
                // back to start does not jump.
                EXPECT_EQ(track.values[c], track.values[(keys - 1) * width + c]);
            }
        }
    }
}

// Each test gets its own temporary environment, whose root holds the generator's output folders.
class Generator : public quendry::test::IsolatedTest { };

TEST_F(Generator, WritesTheSameBytesEveryRun)
{
    const auto first = env.root() / "first";
    const auto second = env.root() / "second";
    for (const auto& folder : {first, second}) {
        // The generator runs twice, each time with a separate output folder as its only argument,
        // and must exit with status 0.
        const auto result = quendry::test::run_process({QUENDRY_MODELGEN, folder.string()});
        ASSERT_EQ(result.exit_status, 0) << result.err;
    }
    for (const AnimalModel& row : animal_models()) {
        SCOPED_TRACE(row.name);
        const std::string file = std::string(row.name) + ".glb";
        const std::string a = quendry::test::read_file(first / file);
        const std::string b = quendry::test::read_file(second / file);
        EXPECT_EQ(a, b);
        // And the embedded copy is what the generator makes.
        EXPECT_EQ(a, std::string(reinterpret_cast<const char*>(row.bytes.data()), row.bytes.size()));
    }
}
