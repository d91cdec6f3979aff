#include "graphics/artwork/rig.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

namespace quendry::graphics::artwork {

namespace {

constexpr float BASE_TURN = 0.75f;

struct RestLists {
    std::vector<Vec3> translations;
    std::vector<Quat> rotations;
    std::vector<Vec3> scales;
};

RestLists rest_lists(const RiggedModel& model)
{
    RestLists lists;
    lists.translations.reserve(model.nodes.size());
    lists.rotations.reserve(model.nodes.size());
    lists.scales.reserve(model.nodes.size());
    for (const NodeRest& node : model.nodes) {
        lists.translations.push_back(node.translation);
        lists.rotations.push_back(node.rotation);
        lists.scales.push_back(node.scale);
    }
    return lists;
}

} // namespace

std::vector<Mat4> local_matrices(
    std::span<const Vec3> translations, std::span<const Quat> rotations, std::span<const Vec3> scales)
{
    std::vector<Mat4> locals;
    size_t count = std::min({translations.size(), rotations.size(), scales.size()});
    locals.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        locals.push_back(trs_matrix(translations[i], rotations[i], scales[i]));
    }
    return locals;
}

std::vector<Mat4> world_matrices(const RiggedModel& model, std::span<const Mat4> locals)
{
    // The walk up the parents is kept in a list instead of recursing, so a
    // deep hierarchy cannot exhaust the stack; the results, including where a
    // cycle is cut and which value a node keeps, are those of the recursive
    // definition world(i, depth).
    const size_t count = std::min(model.nodes.size(), locals.size());
    std::vector<std::optional<Mat4>> memo(count);
    std::vector<size_t> chain;
    for (size_t i = 0; i < count; ++i) {
        chain.clear();
        size_t node = i;
        size_t depth = 0;
        Mat4 value {};
        for (;;) {
            if (memo[node]) {
                value = *memo[node];
                break;
            }
            const std::optional<size_t>& parent = model.nodes[node].parent;
            if (depth < count && parent && *parent < count) {
                chain.push_back(node);
                node = *parent;
                ++depth;
                continue;
            }
            value = locals[node];
            memo[node] = value;
            break;
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            value = mat4_mul(value, locals[*it]);
            memo[*it] = value;
        }
    }
    std::vector<Mat4> world;
    world.reserve(count);
    for (const auto& m : memo) {
        world.push_back(m.value_or(MAT4_IDENTITY));
    }
    return world;
}

std::vector<Mat4> pose_world_matrices(const RiggedModel& model, float t)
{
    RestLists lists = rest_lists(model);
    sample_clip(model.clip, t, lists.translations, lists.rotations, lists.scales);
    return world_matrices(model, local_matrices(lists.translations, lists.rotations, lists.scales));
}

std::vector<Mat4> rest_world_matrices(const RiggedModel& model)
{
    RestLists lists = rest_lists(model);
    return world_matrices(model, local_matrices(lists.translations, lists.rotations, lists.scales));
}

std::vector<Mat4> skin_matrices(const RiggedModel& model, std::span<const Mat4> world)
{
    const size_t count = std::min(model.skin_joints.size(), model.inverse_bind.size());
    std::vector<Mat4> joints;
    joints.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        size_t node = model.skin_joints[i];
        const Mat4& node_world = node < world.size() ? world[node] : MAT4_IDENTITY;
        joints.push_back(mat4_mul(node_world, model.inverse_bind[i]));
    }
    return joints;
}

std::vector<Vec3> skin_vertices(const RiggedModel& model, std::span<const Mat4> joint_matrices)
{
    std::vector<Vec3> skinned;
    skinned.reserve(model.positions.size());
    for (size_t v = 0; v < model.positions.size(); ++v) {
        Vec3 sum = {0.0f, 0.0f, 0.0f};
        for (size_t k = 0; k < 4; ++k) {
            const float w = model.weights[v][k];
            const size_t joint = model.joints[v][k];
            if (w == 0.0f || joint >= joint_matrices.size()) {
                continue;
            }
            const Vec3 moved = transform_point(joint_matrices[joint], model.positions[v]);
            sum[0] += w * moved[0];
            sum[1] += w * moved[1];
            sum[2] += w * moved[2];
        }
        skinned.push_back(sum);
    }
    return skinned;
}

std::vector<Vec3> rest_positions(const RiggedModel& model)
{
    return skin_vertices(model, skin_matrices(model, rest_world_matrices(model)));
}

std::vector<Vec3> place_vertices(std::span<const Vec3> positions, float scale, const Vec3& offset, float yaw)
{
    const float angle = yaw + BASE_TURN;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    std::vector<Vec3> placed;
    placed.reserve(positions.size());
    for (const Vec3& p : positions) {
        const Vec3 q = {p[0] * scale + offset[0], p[1] * scale + offset[1], p[2] * scale + offset[2]};
        placed.push_back({c * q[0] + s * q[2], q[1], c * q[2] - s * q[0]});
    }
    return placed;
}

} // namespace quendry::graphics::artwork
