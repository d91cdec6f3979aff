// Feeds outside bytes to the model loader (container, document records,
// accessors, idle clip, texture) and poses and skins whatever loads. Starts
// from the fifteen real models (artwork_corpus.hpp).
#include "artwork_corpus.hpp"

#include "graphics/artwork/model.hpp"
#include "graphics/artwork/rig.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

using namespace quendry::graphics::artwork;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto model = load_model(std::span<const uint8_t>(data, size));
    if (!model) {
        return 0;
    }
    // Loading promises every index the later stages use.
    const size_t vertices = model->positions.size();
    if (model->uvs.size() != vertices || model->joints.size() != vertices || model->weights.size() != vertices
        || model->indices.size() % 3 != 0 || model->inverse_bind.size() != model->skin_joints.size()) {
        __builtin_trap();
    }
    for (uint32_t index : model->indices) {
        if (index >= vertices) {
            __builtin_trap();
        }
    }
    for (const auto& joints : model->joints) {
        for (uint8_t joint : joints) {
            if (joint >= model->skin_joints.size()) {
                __builtin_trap();
            }
        }
    }
    for (float t : {0.0f, 0.4f, -1.3f, model->clip.duration}) {
        auto world = pose_world_matrices(*model, t);
        if (world.size() != model->nodes.size()) {
            __builtin_trap();
        }
        auto skinned = skin_vertices(*model, skin_matrices(*model, world));
        if (skinned.size() != vertices) {
            __builtin_trap();
        }
    }
    rest_positions(*model);
    return 0;
}
