/*
 * Turns a rigged model into posed vertex positions. Each node's rest translation, rotation and
 * scale, optionally changed by sampling the clip at a time, become local matrices. These become
 * world matrices by composing each node with its parents, then skin matrices against the inverse
 * binds, then vertices blended from up to four weighted joints. The allocating public functions
 * wrap fill helpers that write into a PoseScratch, so pose_positions can reuse its lists from
 * frame to frame. place_vertices then scales, offsets and turns the result about the vertical
 * axis.
 */
#include "graphics/artwork/rig.hpp"

#include <algorithm>
#include <cmath>

namespace quendry::graphics::artwork {

namespace {

constexpr float BASE_TURN = 0.75f;

// The three lists start at each node's rest values; the posing paths then hand these same lists to
// sample_clip.
void fill_rest_lists(const RiggedModel& model, PoseScratch& scratch)
{
    const size_t count = model.nodes.size();
    scratch.translations.resize(count);
    scratch.rotations.resize(count);
    scratch.scales.resize(count);
    for (size_t i = 0; i < count; ++i) {
        scratch.translations[i] = model.nodes[i].translation;
        scratch.rotations[i] = model.nodes[i].rotation;
        scratch.scales[i] = model.nodes[i].scale;
    }
}

void fill_local_matrices(std::span<const Vec3> translations, std::span<const Quat> rotations,
    std::span<const Vec3> scales, std::vector<Mat4>& locals)
{
    // The shortest of the three lists sets the count; extra entries in the longer ones are
    // ignored.
    const size_t count = std::min({translations.size(), rotations.size(), scales.size()});
    locals.resize(count);
    for (size_t i = 0; i < count; ++i) {
        locals[i] = trs_matrix(translations[i], rotations[i], scales[i]);
    }
}

void fill_world_matrices(const RiggedModel& model, std::span<const Mat4> locals, PoseScratch& scratch)
{
    // The walk up the parents is kept in a list instead of recursing, so a
    // deep hierarchy cannot exhaust the stack; the results, including where a
    // cycle is cut and which value a node keeps, are those of the recursive
    // definition world(i, depth).
    const size_t count = std::min(model.nodes.size(), locals.size());
    std::vector<Mat4>& world = scratch.world;
    std::vector<uint8_t>& known = scratch.known;
    std::vector<size_t>& chain = scratch.chain;
    world.assign(count, MAT4_IDENTITY);
    known.assign(count, 0);
    for (size_t i = 0; i < count; ++i) {
        chain.clear();
        size_t node = i;
        size_t depth = 0;
        Mat4 value {};
        for (;;) {
            // A node already resolved ends the walk, and its stored world is reused as the base
            // for the chain.
            if (known[node]) {
                value = world[node];
                break;
            }
            const std::optional<size_t>& parent = model.nodes[node].parent;
            // A parent index outside the node range, or a walk that has taken count steps, makes
            // the node a root whose world is its own local. This is how a cycle is cut.
            if (depth < count && parent && *parent < count) {
                chain.push_back(node);
                node = *parent;
                ++depth;
                continue;
            }
            value = locals[node];
            world[node] = value;
            known[node] = 1;
            break;
        }
        // Unwinds from the root side, so each world is its parent's world times its own local. For
        // i→p→r the chain is [i, p]: world[p] = locals[r]·locals[p], then world[i] =
        // world[p]·locals[i].
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            value = mat4_mul(value, locals[*it]);
            world[*it] = value;
            known[*it] = 1;
        }
    }
}

void fill_skin_matrices(const RiggedModel& model, std::span<const Mat4> world, std::vector<Mat4>& joints)
{
    // Only joints that have both a node and an inverse bind get a skin matrix.
    const size_t count = std::min(model.skin_joints.size(), model.inverse_bind.size());
    joints.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const size_t node = model.skin_joints[i];
        // A joint naming a node outside the world list is treated as having the identity world.
        const Mat4& node_world = node < world.size() ? world[node] : MAT4_IDENTITY;
        joints[i] = mat4_mul(node_world, model.inverse_bind[i]);
    }
}

// Weights are summed as given, not normalised. A zero weight or an out-of-range joint drops that
// share, and a vertex with none left lands at the origin. Expects weights and joints to have an
// entry for every position.
void fill_skinned(const RiggedModel& model, std::span<const Mat4> joint_matrices, std::vector<Vec3>& skinned)
{
    skinned.resize(model.positions.size());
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
        skinned[v] = sum;
    }
}

} // namespace

std::vector<Mat4> local_matrices(
    std::span<const Vec3> translations, std::span<const Quat> rotations, std::span<const Vec3> scales)
{
    std::vector<Mat4> locals;
    fill_local_matrices(translations, rotations, scales, locals);
    return locals;
}

std::vector<Mat4> world_matrices(const RiggedModel& model, std::span<const Mat4> locals)
{
    PoseScratch scratch;
    fill_world_matrices(model, locals, scratch);
    // Only the world list is wanted, so it is moved out of the short-lived scratch.
    return std::move(scratch.world);
}

std::vector<Mat4> pose_world_matrices(const RiggedModel& model, float t)
{
    PoseScratch scratch;
    fill_rest_lists(model, scratch);
    sample_clip(model.clip, t, scratch.translations, scratch.rotations, scratch.scales);
    fill_local_matrices(scratch.translations, scratch.rotations, scratch.scales, scratch.locals);
    fill_world_matrices(model, scratch.locals, scratch);
    return std::move(scratch.world);
}

std::vector<Mat4> rest_world_matrices(const RiggedModel& model)
{
    PoseScratch scratch;
    fill_rest_lists(model, scratch);
    fill_local_matrices(scratch.translations, scratch.rotations, scratch.scales, scratch.locals);
    fill_world_matrices(model, scratch.locals, scratch);
    return std::move(scratch.world);
}

std::vector<Mat4> skin_matrices(const RiggedModel& model, std::span<const Mat4> world)
{
    std::vector<Mat4> joints;
    fill_skin_matrices(model, world, joints);
    return joints;
}

std::vector<Vec3> skin_vertices(const RiggedModel& model, std::span<const Mat4> joint_matrices)
{
    std::vector<Vec3> skinned;
    fill_skinned(model, joint_matrices, skinned);
    return skinned;
}

// Uses the rest pose only; the clip is not sampled.
std::vector<Vec3> rest_positions(const RiggedModel& model)
{
    return skin_vertices(model, skin_matrices(model, rest_world_matrices(model)));
}

// The same steps as pose_world_matrices followed by skinning, but written into the caller's
// scratch and positions so repeated frames reuse their storage.
void pose_positions(const RiggedModel& model, float t, PoseScratch& scratch, std::vector<Vec3>& positions)
{
    fill_rest_lists(model, scratch);
    sample_clip(model.clip, t, scratch.translations, scratch.rotations, scratch.scales);
    fill_local_matrices(scratch.translations, scratch.rotations, scratch.scales, scratch.locals);
    fill_world_matrices(model, scratch.locals, scratch);
    fill_skin_matrices(model, scratch.world, scratch.joints);
    fill_skinned(model, scratch.joints, positions);
}

std::vector<Vec3> place_vertices(std::span<const Vec3> positions, float scale, const Vec3& offset, float yaw)
{
    std::vector<Vec3> placed(positions.begin(), positions.end());
    place_vertices_in_place(placed, scale, offset, yaw);
    return placed;
}

// Scales, then offsets, then rotates about the y axis through the origin, so the offset is turned
// as well. At an angle of 90°, (1, 0, 0) becomes (0, 0, −1).
void place_vertices_in_place(std::span<Vec3> positions, float scale, const Vec3& offset, float yaw)
{
    const float angle = yaw + BASE_TURN;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    for (Vec3& p : positions) {
        const Vec3 q = {p[0] * scale + offset[0], p[1] * scale + offset[1], p[2] * scale + offset[2]};
        p = {c * q[0] + s * q[2], q[1], c * q[2] - s * q[0]};
    }
}

} // namespace quendry::graphics::artwork
