#pragma once

#include "graphics/artwork/gltf.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <vector>

namespace quendry::graphics::artwork {

// glTF component type codes.
inline constexpr uint32_t COMPONENT_U8 = 5121;
inline constexpr uint32_t COMPONENT_U16 = 5123;
inline constexpr uint32_t COMPONENT_U32 = 5125;
inline constexpr uint32_t COMPONENT_F32 = 5126;

// Elements one after another, `components` values each.
struct FloatList {
    std::vector<float> values;
    size_t components = 0;
};

struct ByteList {
    std::vector<uint8_t> values;
    size_t components = 0;
};

// Each reader refuses what it does not support with a fixed Unsupported text
// ("accessor type", "component type", "sparse accessor", "index accessor")
// and any index or byte range outside its table or buffer with OutOfRange.
// No partial list is ever returned.
std::expected<FloatList, GltfError> read_floats(const GlbContents& glb, size_t accessor);
std::expected<ByteList, GltfError> read_bytes(const GlbContents& glb, size_t accessor);
// Scalar unsigned 8, 16 or 32-bit indices, widened to 32 bits.
std::expected<std::vector<uint32_t>, GltfError> read_indices(const GlbContents& glb, size_t accessor);

} // namespace quendry::graphics::artwork
