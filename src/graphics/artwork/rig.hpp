#pragma once

#include "graphics/artwork/maths.hpp"
#include "graphics/artwork/model.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace quendry::graphics::artwork {

// The lists posing works through, kept by a caller that poses again and
// again (once per drawn frame) so that they are allocated only once.
struct PoseScratch {
    std::vector<Vec3> translations;
    std::vector<Quat> rotations;
    std::vector<Vec3> scales;
    std::vector<Mat4> locals;
    std::vector<Mat4> world;
    std::vector<uint8_t> known;
    std::vector<size_t> chain;
    std::vector<Mat4> joints;
};

// trs_matrix of each node's translation, rotation and scale (parallel lists,
// one entry per node).
std::vector<Mat4> local_matrices(
    std::span<const Vec3> translations, std::span<const Quat> rotations, std::span<const Vec3> scales);

// World matrices from local ones: parent's world x own local. A cyclic parent
// relation is cut after as many steps as there are nodes, so every node still
// gets a finite matrix.
std::vector<Mat4> world_matrices(const RiggedModel& model, std::span<const Mat4> locals);

// One world matrix per node with the idle clip sampled at t seconds.
std::vector<Mat4> pose_world_matrices(const RiggedModel& model, float t);
// One world matrix per node from the rest transforms alone.
std::vector<Mat4> rest_world_matrices(const RiggedModel& model);

// world(skin joint i) x inverse bind i, in joint order.
std::vector<Mat4> skin_matrices(const RiggedModel& model, std::span<const Mat4> world);

// Linear blend skinning with the weights as stored: a zero weight is
// skipped, and a vertex whose weights are all zero lands at the origin.
std::vector<Vec3> skin_vertices(const RiggedModel& model, std::span<const Mat4> joint_matrices);

// The skinned positions of the rest pose.
std::vector<Vec3> rest_positions(const RiggedModel& model);

// The skinned positions at t seconds (posed world matrices, joint matrices,
// skin) into `positions`, through the caller's lists.
void pose_positions(const RiggedModel& model, float t, PoseScratch& scratch, std::vector<Vec3>& positions);

// Frames the skinned positions (one scale for all axes, then an offset) and
// turns them about the vertical axis by yaw plus a 0.75 radian base turn,
// which shows the animal three-quarters on at yaw 0.
std::vector<Vec3> place_vertices(std::span<const Vec3> positions, float scale, const Vec3& offset, float yaw);
void place_vertices_in_place(std::span<Vec3> positions, float scale, const Vec3& offset, float yaw);

} // namespace quendry::graphics::artwork
