/*
 * Packs a Model into a binary glTF. Vertex attributes, indices, inverse bind matrices, key times,
 * track values and the PNG atlas go one after another into a single buffer through BinBuilder.
 * BinBuilder returns the view and accessor indices that the JSON document then refers to. Joints
 * become nodes with the same indices, followed by one mesh node, so skin joints and animation
 * targets use joint indices directly. The JSON and binary chunks are each padded to 4 bytes and
 * framed by the GLB header.
 */
#include "glb_writer.hpp"

#include "png_writer.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

namespace quendry::tools::modelgen {

namespace {

using nlohmann::ordered_json;

// glTF component type and buffer-view target codes used below.
constexpr int FLOAT = 5126;
constexpr int UNSIGNED_BYTE = 5121;
constexpr int UNSIGNED_SHORT = 5123;
constexpr int ARRAY_BUFFER = 34962;
constexpr int ELEMENT_ARRAY_BUFFER = 34963;

// Owns the one binary buffer and the growing bufferViews and accessors arrays; the indices it
// returns are positions in those arrays.
class BinBuilder {
public:
    // Appends a 4-byte aligned buffer view and returns its index.
    size_t view(const void* data, size_t size, int target)
    {
        // Zero padding keeps each view's byteOffset a multiple of 4, as float data needs: a 6-byte
        // view followed by another moves the second to offset 8.
        while (bin_.size() % 4 != 0)
            bin_.push_back(0);
        ordered_json v = {{"buffer", 0}, {"byteOffset", bin_.size()}, {"byteLength", size}};
        // Vertex and index views take a target; inverse bind, animation and image views pass 0 and
        // get none.
        if (target != 0) v["target"] = target;
        const auto* bytes = static_cast<const uint8_t*>(data);
        bin_.insert(bin_.end(), bytes, bytes + size);
        views_.push_back(std::move(v));
        return views_.size() - 1;
    }

    size_t accessor(size_t view, int component, size_t count, const char* type)
    {
        // Each accessor starts at its view's start over tightly packed data, so no byteOffset or
        // byteStride is written.
        accessors_.push_back({{"bufferView", view}, {"componentType", component}, {"count", count}, {"type", type}});
        return accessors_.size() - 1;
    }

    // Lets the caller add min and max to the accessor just created.
    ordered_json& last_accessor() { return accessors_.back(); }
    std::vector<uint8_t>& bin() { return bin_; }
    ordered_json views() const { return views_; }
    ordered_json accessors() const { return accessors_; }

private:
    std::vector<uint8_t> bin_;
    ordered_json views_ = ordered_json::array();
    ordered_json accessors_ = ordered_json::array();
};

void put_le32(std::vector<uint8_t>& out, uint32_t value)
{
    // Least significant byte first, whatever the host's byte order.
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

} // namespace

std::vector<uint8_t> write_glb(const Model& model)
{
    BinBuilder bin;

    std::vector<float> positions, uvs, weights;
    std::vector<uint8_t> joints;
    // Bounds start inverted so the first vertex sets both; glTF requires min and max on POSITION.
    float lo[3]
        = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    float hi[3] = {-lo[0], -lo[1], -lo[2]};
    for (const Vertex& v : model.vertices) {
        const float p[3] = {v.position.x, v.position.y, v.position.z};
        for (int k = 0; k < 3; ++k) {
            positions.push_back(p[k]);
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
        }
        uvs.insert(uvs.end(), {v.u, v.v});
        joints.insert(joints.end(), v.binding.joints.begin(), v.binding.joints.end());
        weights.insert(weights.end(), v.binding.weights.begin(), v.binding.weights.end());
    }
    const size_t count = model.vertices.size();
    const size_t position_accessor
        = bin.accessor(bin.view(positions.data(), positions.size() * 4, ARRAY_BUFFER), FLOAT, count, "VEC3");
    bin.last_accessor()["min"] = {lo[0], lo[1], lo[2]};
    bin.last_accessor()["max"] = {hi[0], hi[1], hi[2]};
    const size_t uv_accessor = bin.accessor(bin.view(uvs.data(), uvs.size() * 4, ARRAY_BUFFER), FLOAT, count, "VEC2");
    const size_t joint_accessor
        = bin.accessor(bin.view(joints.data(), joints.size(), ARRAY_BUFFER), UNSIGNED_BYTE, count, "VEC4");
    const size_t weight_accessor
        = bin.accessor(bin.view(weights.data(), weights.size() * 4, ARRAY_BUFFER), FLOAT, count, "VEC4");
    // Indices are 2 bytes each, so 6 indices give a 12-byte view.
    const size_t index_accessor
        = bin.accessor(bin.view(model.indices.data(), model.indices.size() * 2, ELEMENT_ARRAY_BUFFER), UNSIGNED_SHORT,
            model.indices.size(), "SCALAR");

    // Joints carry no rest rotation, so each inverse bind matrix is a plain
    // translation by minus the joint's bind position.
    std::vector<float> inverse_bind;
    for (const Joint& j : model.joints) {
        // Column-major 4x4, so the last column holds the translation: a joint at (0, 1, 0) gets
        // (0, -1, 0) there.
        inverse_bind.insert(
            inverse_bind.end(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -j.position.x, -j.position.y, -j.position.z, 1});
    }
    const size_t inverse_bind_accessor
        = bin.accessor(bin.view(inverse_bind.data(), inverse_bind.size() * 4, 0), FLOAT, model.joints.size(), "MAT4");

    const size_t time_accessor = bin.accessor(
        bin.view(model.key_times.data(), model.key_times.size() * 4, 0), FLOAT, model.key_times.size(), "SCALAR");
    // Animation inputs also need min and max; the times ascend, so these are the first and last.
    bin.last_accessor()["min"] = {model.key_times.front()};
    bin.last_accessor()["max"] = {model.key_times.back()};

    ordered_json channels = ordered_json::array();
    ordered_json samplers = ordered_json::array();
    for (const Track& track : model.tracks) {
        const bool rotation = track.path == Path::Rotation;
        // Rotations keep all four quaternion values; scale and translation drop the unused fourth
        // slot.
        const size_t width = rotation ? 4 : 3;
        std::vector<float> values;
        for (const auto& value : track.values)
            values.insert(values.end(), value.begin(), value.begin() + ptrdiff_t(width));
        const size_t output = bin.accessor(
            bin.view(values.data(), values.size() * 4, 0), FLOAT, track.values.size(), rotation ? "VEC4" : "VEC3");
        // Every sampler shares the one time accessor, so each track must hold one value per key
        // time.
        samplers.push_back({{"input", time_accessor}, {"output", output}, {"interpolation", "LINEAR"}});
        const char* path = rotation ? "rotation" : track.path == Path::Scale ? "scale" : "translation";
        // Node indices equal joint indices, so the track's joint names its node.
        channels.push_back({{"sampler", samplers.size() - 1}, {"target", {{"node", track.joint}, {"path", path}}}});
    }

    const std::vector<uint8_t> png = write_png_rgba(model.atlas_width, model.atlas_height, model.atlas);
    const size_t image_view = bin.view(png.data(), png.size(), 0);

    ordered_json nodes = ordered_json::array();
    std::vector<size_t> roots;
    for (size_t i = 0; i < model.joints.size(); ++i) {
        const Joint& j = model.joints[i];
        // Parent-relative translation, the same value Builder::local_translation gives; nodes
        // carry no rest rotation or scale.
        const V3 t = j.parent < 0 ? j.position : j.position - model.joints[size_t(j.parent)].position;
        ordered_json node = {{"name", j.name}, {"translation", {t.x, t.y, t.z}}};
        ordered_json children = ordered_json::array();
        // Children are found by scanning for joints whose parent is this one; a joint has one
        // parent, so it appears under at most one node.
        for (size_t c = 0; c < model.joints.size(); ++c) {
            if (model.joints[c].parent == int(i)) children.push_back(c);
        }
        if (!children.empty()) node["children"] = children;
        nodes.push_back(std::move(node));
        if (j.parent < 0) roots.push_back(i);
    }
    // The mesh node comes after every joint so joint and node indices stay equal; it is a scene
    // root of its own.
    const size_t mesh_node = nodes.size();
    nodes.push_back({{"name", "animal"}, {"mesh", 0}, {"skin", 0}});
    roots.push_back(mesh_node);

    // The skin lists every joint in index order, so a vertex's joint slot is also its joint's node
    // index.
    ordered_json skin_joints = ordered_json::array();
    for (size_t i = 0; i < model.joints.size(); ++i)
        skin_joints.push_back(i);

    ordered_json doc = {
        {"asset", {{"version", "2.0"}, {"generator", "quendry-modelgen"}}},
        {"scene", 0},
        {"scenes", {{{"nodes", roots}}}},
        {"nodes", nodes},
        {"meshes",
            {{{"primitives",
                {{{"attributes",
                      {{"POSITION", position_accessor}, {"TEXCOORD_0", uv_accessor}, {"JOINTS_0", joint_accessor},
                          {"WEIGHTS_0", weight_accessor}}},
                    {"indices", index_accessor}, {"material", 0}, {"mode", 4}}}}}}},
        {"skins", {{{"joints", skin_joints}, {"inverseBindMatrices", inverse_bind_accessor}, {"skeleton", 0}}}},
        {"animations", {{{"name", "idle"}, {"channels", channels}, {"samplers", samplers}}}},
        {"materials",
            {{{"pbrMetallicRoughness",
                {{"baseColorTexture", {{"index", 0}}}, {"metallicFactor", 0.0}, {"roughnessFactor", 1.0}}}}}},
        {"textures", {{{"sampler", 0}, {"source", 0}}}},
        {"samplers", {{{"magFilter", 9728}, {"minFilter", 9728}}}},
        {"images", {{{"bufferView", image_view}, {"mimeType", "image/png"}}}},
        {"accessors", bin.accessors()},
        {"bufferViews", bin.views()},
        {"buffers", {{{"byteLength", 0}}}},
    };
    // Pads the binary chunk with zeros before its length is recorded, so byteLength and the chunk
    // length agree.
    std::vector<uint8_t>& data = bin.bin();
    while (data.size() % 4 != 0)
        data.push_back(0);
    // Replaces the 0 written into the document above with the padded length.
    doc["buffers"][0]["byteLength"] = data.size();

    std::string json = doc.dump();
    // The JSON chunk is padded with spaces so it still parses.
    while (json.size() % 4 != 0)
        json.push_back(' ');

    std::vector<uint8_t> out;
    // 12-byte header: magic, container version 2, then the total of the header and both chunks,
    // each chunk with its 8 bytes of length and type.
    put_le32(out, 0x46546C67);
    put_le32(out, 2);
    put_le32(out, uint32_t(12 + 8 + json.size() + 8 + data.size()));
    // JSON chunk: length, type, then the padded text.
    put_le32(out, uint32_t(json.size()));
    put_le32(out, 0x4E4F534A);
    out.insert(out.end(), json.begin(), json.end());
    // Binary chunk: length, type, then the padded buffer.
    put_le32(out, uint32_t(data.size()));
    put_le32(out, 0x004E4942);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

} // namespace quendry::tools::modelgen
