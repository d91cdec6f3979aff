#include "graphics/artwork/accessor.hpp"

#include <bit>
#include <optional>
#include <string_view>

namespace quendry::graphics::artwork {

namespace {

std::unexpected<GltfError> out_of_range()
{
    return std::unexpected(GltfError {GltfErrorKind::OutOfRange, {}});
}

std::unexpected<GltfError> unsupported(std::string_view text)
{
    return std::unexpected(GltfError {GltfErrorKind::Unsupported, text});
}

std::optional<size_t> components_of(std::string_view type)
{
    if (type == "SCALAR") {
        return 1;
    }
    if (type == "VEC2") {
        return 2;
    }
    if (type == "VEC3") {
        return 3;
    }
    if (type == "VEC4") {
        return 4;
    }
    if (type == "MAT4") {
        return 16;
    }
    return std::nullopt;
}

size_t component_size(uint32_t code)
{
    switch (code) {
    case COMPONENT_U8:
        return 1;
    case COMPONENT_U16:
        return 2;
    default:
        return 4;
    }
}

enum class Reader { Floats, Bytes, Indices };

// Where the elements lie; every element is known to be inside the buffer view
// and the binary chunk.
struct Layout {
    const uint8_t* base = nullptr;
    size_t count = 0;
    size_t components = 0;
    size_t component_size = 0;
    size_t stride = 0;
};

std::expected<Layout, GltfError> locate(const GlbContents& glb, size_t index, Reader reader)
{
    const Document& doc = glb.document;
    if (index >= doc.accessors.size()) {
        return out_of_range();
    }
    const Accessor& acc = doc.accessors[index];
    std::optional<size_t> components = components_of(acc.type);
    if (reader == Reader::Indices) {
        if (!components) {
            return unsupported("accessor type");
        }
        if (acc.componentType != COMPONENT_U8 && acc.componentType != COMPONENT_U16
            && acc.componentType != COMPONENT_U32 && acc.componentType != COMPONENT_F32) {
            return unsupported("component type");
        }
    } else {
        uint32_t wanted = reader == Reader::Floats ? COMPONENT_F32 : COMPONENT_U8;
        if (acc.componentType != wanted) {
            return unsupported("component type");
        }
        if (!components) {
            return unsupported("accessor type");
        }
    }
    if (!acc.bufferView) {
        return unsupported("sparse accessor");
    }
    if (*acc.bufferView >= doc.bufferViews.size()) {
        return out_of_range();
    }
    if (reader == Reader::Indices && (*components != 1 || acc.componentType == COMPONENT_F32)) {
        return unsupported("index accessor");
    }

    const BufferView& view = doc.bufferViews[*acc.bufferView];
    Layout layout;
    layout.count = acc.count;
    layout.components = *components;
    layout.component_size = component_size(acc.componentType);
    const size_t element = layout.components * layout.component_size;
    layout.stride = view.byteStride.value_or(element);
    if (acc.count == 0) {
        return layout;
    }

    size_t base = 0;
    size_t view_end = 0;
    if (__builtin_add_overflow(view.byteOffset, acc.byteOffset, &base)) {
        return out_of_range();
    }
    if (__builtin_add_overflow(view.byteOffset, view.byteLength, &view_end)) {
        view_end = SIZE_MAX;
    }
    // Element ends grow with the element number, so the last one decides.
    size_t last_end = 0;
    if (__builtin_mul_overflow(acc.count - 1, layout.stride, &last_end)
        || __builtin_add_overflow(last_end, base, &last_end) || __builtin_add_overflow(last_end, element, &last_end)
        || last_end > glb.bin.size() || last_end > view_end) {
        return out_of_range();
    }
    // A stride below the element size lets a huge count reread the same few
    // bytes; the list could then outgrow any memory. No real file overlaps its
    // elements, so a list larger than the whole binary chunk is refused.
    size_t total = 0;
    if (__builtin_mul_overflow(acc.count, element, &total) || total > glb.bin.size()) {
        return out_of_range();
    }
    layout.base = glb.bin.data() + base;
    return layout;
}

uint32_t read_le(const uint8_t* p, size_t size)
{
    switch (size) {
    case 1:
        return p[0];
    case 2:
        return uint32_t(p[0]) | (uint32_t(p[1]) << 8);
    default:
        return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    }
}

} // namespace

std::expected<FloatList, GltfError> read_floats(const GlbContents& glb, size_t accessor)
{
    auto layout = locate(glb, accessor, Reader::Floats);
    if (!layout) {
        return std::unexpected(layout.error());
    }
    FloatList list;
    list.components = layout->components;
    list.values.reserve(layout->count * layout->components);
    for (size_t u = 0; u < layout->count; ++u) {
        const uint8_t* element = layout->base + u * layout->stride;
        for (size_t c = 0; c < layout->components; ++c) {
            list.values.push_back(std::bit_cast<float>(read_le(element + c * 4, 4)));
        }
    }
    return list;
}

std::expected<ByteList, GltfError> read_bytes(const GlbContents& glb, size_t accessor)
{
    auto layout = locate(glb, accessor, Reader::Bytes);
    if (!layout) {
        return std::unexpected(layout.error());
    }
    ByteList list;
    list.components = layout->components;
    list.values.reserve(layout->count * layout->components);
    for (size_t u = 0; u < layout->count; ++u) {
        const uint8_t* element = layout->base + u * layout->stride;
        list.values.insert(list.values.end(), element, element + layout->components);
    }
    return list;
}

std::expected<std::vector<uint32_t>, GltfError> read_indices(const GlbContents& glb, size_t accessor)
{
    auto layout = locate(glb, accessor, Reader::Indices);
    if (!layout) {
        return std::unexpected(layout.error());
    }
    std::vector<uint32_t> indices;
    indices.reserve(layout->count);
    for (size_t u = 0; u < layout->count; ++u) {
        indices.push_back(read_le(layout->base + u * layout->stride, layout->component_size));
    }
    return indices;
}

} // namespace quendry::graphics::artwork
