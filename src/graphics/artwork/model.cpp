/*
 * Loads an embedded binary glTF into a RiggedModel. load_model parses the file and then reads from
 * the first primitive of the first mesh: the positions, UVs, four joint bytes and four weights per
 * vertex, and the index list. It also reads the node rest transforms with their parents, the first
 * skin, the idle clip and the first image as a PNG texture. Every check runs before anything is
 * stored in the model, so an error returns no partial model, and the first failed check decides
 * which error is reported.
 */
#include "graphics/artwork/model.hpp"

#include "graphics/artwork/accessor.hpp"
#include "graphics/artwork/chunks.hpp"
#include "graphics/artwork/gltf.hpp"

#include <algorithm>
#include <string>

namespace quendry::graphics::artwork {

namespace {

constexpr uint32_t MODE_TRIANGLES = 4;

std::unexpected<ModelError> invalid(std::string_view text)
{
    return std::unexpected(ModelError::invalid(text));
}

std::unexpected<ModelError> failed(GltfError e)
{
    return std::unexpected(ModelError::from(e));
}

// Exact, case-sensitive lookup of an attribute's accessor index. An absent attribute gives
// nullopt.
std::optional<size_t> attribute(const Primitive& primitive, const std::string& name)
{
    auto it = primitive.attributes.find(name);
    if (it == primitive.attributes.end()) {
        return std::nullopt;
    }
    return it->second;
}

// A float attribute with the given number of components per vertex.
std::expected<FloatList, ModelError> read_float_attribute(const GlbContents& glb, const Primitive& primitive,
    const std::string& name, size_t components, std::string_view layout_text)
{
    auto index = attribute(primitive, name);
    if (!index) {
        return invalid("missing vertex attribute");
    }
    auto list = read_floats(glb, *index);
    if (!list) {
        return failed(list.error());
    }
    // components counts floats per vertex, so reading 2 where 3 are expected fails with the
    // caller's text.
    if (list->components != components) {
        return invalid(layout_text);
    }
    return std::move(*list);
}

std::expected<std::vector<NodeRest>, ModelError> read_nodes(const Document& doc)
{
    std::vector<NodeRest> nodes;
    nodes.reserve(doc.nodes.size());
    for (const Node& node : doc.nodes) {
        auto rest = node_transform(node);
        if (!rest) {
            return invalid(rest.error());
        }
        nodes.push_back(*rest);
    }
    // Parents are set in a second pass so each child index can be checked against the whole list,
    // including nodes that come later. A node listed by several parents keeps the last one.
    for (size_t p = 0; p < doc.nodes.size(); ++p) {
        for (size_t child : doc.nodes[p].children) {
            if (child >= nodes.size()) {
                return invalid("child out of range");
            }
            nodes[child].parent = p;
        }
    }
    return nodes;
}

// A decoded document's lists already have the right lengths.
template <size_t N> void copy_numbers(const std::vector<float>& numbers, std::array<float, N>& out)
{
    // Copies at most N numbers. A shorter list would leave the remaining entries as they were.
    std::copy_n(numbers.begin(), std::min(N, numbers.size()), out.begin());
}

std::expected<RgbaImage, ModelError> read_texture(const GlbContents& glb)
{
    const Document& doc = glb.document;
    if (doc.images.empty()) {
        return invalid("no texture");
    }
    // Only the first image is used, and only when it is embedded in a buffer view.
    const Image& image = doc.images.front();
    if (!image.bufferView) {
        return invalid("external image");
    }
    if (*image.bufferView >= doc.bufferViews.size()) {
        return failed({GltfErrorKind::OutOfRange, {}});
    }
    const BufferView& view = doc.bufferViews[*image.bufferView];
    size_t end = 0;
    // The sum is checked for overflow before the range test, so a huge offset cannot wrap around
    // and pass.
    if (__builtin_add_overflow(view.byteOffset, view.byteLength, &end) || end > glb.bin.size()) {
        return failed({GltfErrorKind::OutOfRange, {}});
    }
    auto decoded = decode_png(glb.bin.subspan(view.byteOffset, view.byteLength), PNG_NO_LIMIT, false);
    if (!decoded) {
        return std::unexpected(ModelError::from(decoded.error()));
    }
    return std::move(*decoded);
}

} // namespace

std::expected<NodeRest, std::string_view> node_transform(const Node& node)
{
    // A node given as a matrix is refused rather than split into translation, rotation and scale.
    if (node.matrix) {
        return std::unexpected(std::string_view("matrix node"));
    }
    NodeRest rest;
    if (node.translation) {
        copy_numbers(*node.translation, rest.translation);
    }
    if (node.rotation) {
        Quat given {};
        copy_numbers(*node.rotation, given);
        // A zero rotation normalises to the identity.
        rest.rotation = quat_normalize(given);
    }
    if (node.scale) {
        copy_numbers(*node.scale, rest.scale);
    }
    return rest;
}

std::expected<RiggedModel, ModelError> load_model(std::span<const uint8_t> bytes)
{
    auto glb = parse_glb(bytes);
    if (!glb) {
        return failed(glb.error());
    }
    const Document& doc = glb->document;
    if (doc.meshes.empty() || doc.meshes.front().primitives.empty()) {
        return invalid("no mesh");
    }
    const Primitive& primitive = doc.meshes.front().primitives.front();
    // An absent mode is glTF's default, which is triangles.
    if (primitive.mode && *primitive.mode != MODE_TRIANGLES) {
        return invalid("not a triangle list");
    }

    auto positions = read_float_attribute(*glb, primitive, "POSITION", 3, "expected VEC3");
    if (!positions) {
        return std::unexpected(positions.error());
    }
    auto uvs = read_float_attribute(*glb, primitive, "TEXCOORD_0", 2, "expected VEC2");
    if (!uvs) {
        return std::unexpected(uvs.error());
    }
    // Joints are read as bytes, so each vertex can refer to at most 256 entries of the skin's
    // joint list.
    auto joints_index = attribute(primitive, "JOINTS_0");
    if (!joints_index) {
        return invalid("missing vertex attribute");
    }
    auto joints = read_bytes(*glb, *joints_index);
    if (!joints) {
        return failed(joints.error());
    }
    if (joints->components != 4) {
        return invalid("expected VEC4 joints");
    }
    auto weights = read_float_attribute(*glb, primitive, "WEIGHTS_0", 4, "expected VEC4 weights");
    if (!weights) {
        return std::unexpected(weights.error());
    }
    if (!primitive.indices) {
        return invalid("no indices");
    }
    auto indices = read_indices(*glb, *primitive.indices);
    if (!indices) {
        return failed(indices.error());
    }

    // Example: 300 position floats make 100 vertices, so the UVs need 200 floats and the joints
    // and weights 400 each.
    const size_t vertex_count = positions->values.size() / 3;
    if (uvs->values.size() / 2 != vertex_count || joints->values.size() / 4 != vertex_count
        || weights->values.size() / 4 != vertex_count) {
        return invalid("attribute counts differ");
    }
    // A list that does not form whole triangles is refused with the same text as a bad index.
    if (indices->size() % 3 != 0) {
        return invalid("indices out of range");
    }
    for (uint32_t index : *indices) {
        if (index >= vertex_count) {
            return invalid("indices out of range");
        }
    }

    auto nodes = read_nodes(doc);
    if (!nodes) {
        return std::unexpected(nodes.error());
    }

    if (doc.skins.empty()) {
        return invalid("no skin");
    }
    const Skin& skin = doc.skins.front();
    // The skin's joints are indices into the node list. The per-vertex joint bytes, checked below,
    // index this joint list instead.
    for (size_t joint : skin.joints) {
        if (joint >= nodes->size()) {
            return invalid("joint node out of range");
        }
    }
    if (!skin.inverseBindMatrices) {
        return invalid("no inverse bind matrices");
    }
    auto inverse_bind = read_floats(*glb, *skin.inverseBindMatrices);
    if (!inverse_bind) {
        return failed(inverse_bind.error());
    }
    if (inverse_bind->components != 16) {
        return invalid("expected MAT4");
    }
    // There is one 4x4 matrix per joint, so 20 joints need 320 floats.
    if (inverse_bind->values.size() / 16 != skin.joints.size()) {
        return invalid("inverse bind count differs from joints");
    }
    // Example: with 20 skin joints, any vertex byte of 20 or more is refused.
    for (uint8_t joint : joints->values) {
        if (joint >= skin.joints.size()) {
            return invalid("joint index out of range");
        }
    }

    // Channel nodes are checked against this same node count.
    auto clip = build_idle_clip(*glb, nodes->size());
    if (!clip) {
        return std::unexpected(clip.error());
    }
    auto texture = read_texture(*glb);
    if (!texture) {
        return std::unexpected(texture.error());
    }

    // chunk cuts each flat list into per-vertex arrays. The count checks above make every
    // attribute list yield exactly vertex_count groups.
    RiggedModel model;
    model.positions = chunk<3>(std::span<const float>(positions->values));
    model.uvs = chunk<2>(std::span<const float>(uvs->values));
    model.joints = chunk<4>(std::span<const uint8_t>(joints->values));
    model.weights = chunk<4>(std::span<const float>(weights->values));
    model.indices = std::move(*indices);
    model.nodes = std::move(*nodes);
    // skin_joints keeps the node index of each joint, in the order that the vertex joint bytes
    // refer to.
    model.skin_joints = skin.joints;
    model.inverse_bind = chunk<16>(std::span<const float>(inverse_bind->values));
    model.clip = std::move(*clip);
    model.texture = std::move(*texture);
    return model;
}

} // namespace quendry::graphics::artwork
