#pragma once

#include "builder.hpp"

#include <cstdint>
#include <vector>

namespace quendry::tools::modelgen {

// A binary glTF 2.0 file of one skinned, textured, animated mesh: nodes by
// translation only, one skin, unsigned-byte joints, float weights, 16-bit
// indices, LINEAR samplers from time 0 and the atlas as an embedded PNG.
std::vector<uint8_t> write_glb(const Model& model);

} // namespace quendry::tools::modelgen
