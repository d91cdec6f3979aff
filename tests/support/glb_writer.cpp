#include "support/glb_writer.hpp"

#include <cstring>
#include <stdexcept>

namespace quendry::test {

namespace {

void put_le32(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 24));
}

size_t components_of(const std::string& type)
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
    if (type == "VEC4" || type == "MAT2") {
        return 4;
    }
    if (type == "MAT3") {
        return 9;
    }
    if (type == "MAT4") {
        return 16;
    }
    throw std::invalid_argument("unknown accessor type " + type);
}

template <typename T> std::vector<uint8_t> little_endian_bytes(std::span<const T> values)
{
    std::vector<uint8_t> out;
    out.reserve(values.size() * sizeof(T));
    for (T v : values) {
        uint32_t bits = 0;
        if constexpr (std::is_same_v<T, float>) {
            std::memcpy(&bits, &v, 4);
        } else {
            bits = uint32_t(v);
        }
        for (size_t b = 0; b < sizeof(T); ++b) {
            out.push_back(uint8_t(bits >> (8 * b)));
        }
    }
    return out;
}

} // namespace

std::vector<uint8_t> glb_container(std::string_view json, std::span<const uint8_t> bin, const GlbLayout& layout)
{
    std::string json_chunk(json);
    while (json_chunk.size() % 4 != 0) {
        json_chunk.push_back(' ');
    }
    std::vector<uint8_t> out;
    put_le32(out, 0x46546C67);
    put_le32(out, layout.version);
    put_le32(out, 0);
    put_le32(out, uint32_t(json_chunk.size()));
    put_le32(out, layout.json_type);
    out.insert(out.end(), json_chunk.begin(), json_chunk.end());
    if (layout.with_bin) {
        size_t padded = (bin.size() + 3) / 4 * 4;
        put_le32(out, uint32_t(padded));
        put_le32(out, layout.bin_type);
        out.insert(out.end(), bin.begin(), bin.end());
        out.resize(out.size() + padded - bin.size(), 0);
    }
    uint32_t total = layout.total_length.value_or(uint32_t(out.size()));
    for (size_t b = 0; b < 4; ++b) {
        out[8 + b] = uint8_t(total >> (8 * b));
    }
    return out;
}

GlbBuilder::GlbBuilder()
{
    document_ = {{"asset", {{"version", "2.0"}}}};
}

size_t GlbBuilder::add_view(std::span<const uint8_t> bytes, std::optional<size_t> stride)
{
    while (bin_.size() % 4 != 0) {
        bin_.push_back(0);
    }
    nlohmann::json view = {{"buffer", 0}, {"byteOffset", bin_.size()}, {"byteLength", bytes.size()}};
    if (stride) {
        view["byteStride"] = *stride;
    }
    bin_.insert(bin_.end(), bytes.begin(), bytes.end());
    nlohmann::json& views = document_["bufferViews"];
    views.push_back(view);
    return views.size() - 1;
}

size_t GlbBuilder::add_accessor(size_t view, uint32_t component_type, size_t count, const std::string& type)
{
    nlohmann::json& accessors = document_["accessors"];
    accessors.push_back({{"bufferView", view}, {"componentType", component_type}, {"count", count}, {"type", type}});
    return accessors.size() - 1;
}

size_t GlbBuilder::add_floats(std::span<const float> values, const std::string& type)
{
    size_t view = add_view(little_endian_bytes(values));
    return add_accessor(view, 5126, values.size() / components_of(type), type);
}

size_t GlbBuilder::add_bytes(std::span<const uint8_t> values, const std::string& type)
{
    size_t view = add_view(values);
    return add_accessor(view, 5121, values.size() / components_of(type), type);
}

size_t GlbBuilder::add_u16(std::span<const uint16_t> values, const std::string& type)
{
    size_t view = add_view(little_endian_bytes(values));
    return add_accessor(view, 5123, values.size() / components_of(type), type);
}

size_t GlbBuilder::add_u32(std::span<const uint32_t> values, const std::string& type)
{
    size_t view = add_view(little_endian_bytes(values));
    return add_accessor(view, 5125, values.size() / components_of(type), type);
}

std::vector<uint8_t> GlbBuilder::build(const GlbLayout& layout) const
{
    nlohmann::json document = document_;
    document["buffers"] = nlohmann::json::array({{{"byteLength", (bin_.size() + 3) / 4 * 4}}});
    return glb_container(document.dump(), bin_, layout);
}

} // namespace quendry::test
