#pragma once

// The rasteriser's rules written out one formula at a time, pixel by pixel
// over each triangle's bounding box, with no shared code beyond the plain
// data types: the oracle the real rasteriser and frame renderer must match
// bit for bit.

#include "graphics/artwork/maths.hpp"
#include "graphics/artwork/png.hpp"
#include "graphics/artwork/raster.hpp"
#include "graphics/artwork/scene.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace quendry::test {

struct ReferenceImage {
    size_t width = 0;
    size_t height = 0;
    std::vector<uint8_t> color;
    std::vector<float> depth;
};

// The arithmetic the reference follows. `reciprocal` replaces b / depth and
// b x u / depth by b x (1 / depth) and b x (u / depth): a wrong form whose
// extra rounding a comparison must notice.
struct ReferenceForm {
    bool reciprocal = false;
};

ReferenceImage reference_image(size_t width, size_t height);

void reference_rasterize(ReferenceImage& image, const std::vector<graphics::artwork::Vec3>& positions,
    const std::vector<std::array<float, 2>>& uvs, const std::vector<uint32_t>& indices,
    const graphics::artwork::RgbaImage& texture, const graphics::artwork::Mat4& view,
    const graphics::artwork::FrameRect& rect, ReferenceForm form = {});

// A whole frame of a scene: posed at t, placed and turned by angle plus the
// three-quarter turn, drawn into a new image of the given size.
ReferenceImage reference_frame(
    const graphics::artwork::Scene& scene, size_t width, size_t height, float t, float angle, ReferenceForm form = {});

} // namespace quendry::test
