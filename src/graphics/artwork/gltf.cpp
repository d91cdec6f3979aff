/*
 * Splits a binary glTF file into its decoded JSON document and a span over its BIN chunk, checking
 * each header field's length before reading it.
 */
#include "graphics/artwork/gltf.hpp"

#include <string_view>

namespace quendry::graphics::artwork {

namespace {

constexpr uint32_t MAGIC_GLTF = 0x46546C67;
constexpr uint32_t CHUNK_JSON = 0x4E4F534A;
constexpr uint32_t CHUNK_BIN = 0x004E4942;

uint32_t read_le32(std::span<const uint8_t> bytes, size_t at)
{
    return uint32_t(bytes[at]) | (uint32_t(bytes[at + 1]) << 8) | (uint32_t(bytes[at + 2]) << 16)
        | (uint32_t(bytes[at + 3]) << 24);
}

std::unexpected<GltfError> format_error()
{
    return std::unexpected(GltfError {GltfErrorKind::Format, {}});
}

} // namespace

std::expected<GlbContents, GltfError> parse_glb(std::span<const uint8_t> bytes)
{
    const uint64_t length = bytes.size();
    // Each length guard comes before the read it protects. Bytes 0 to 3 hold the magic, 4 to 7 the
    // version, 12 to 15 the JSON length and 16 to 19 the JSON chunk type.
    if (length <= 3 || read_le32(bytes, 0) != MAGIC_GLTF) {
        return format_error();
    }
    if (length <= 7 || read_le32(bytes, 4) != 2) {
        return format_error();
    }
    if (length <= 19 || read_le32(bytes, 16) != CHUNK_JSON) {
        return format_error();
    }
    // The lengths are widened to 64 bits so that the sums with 28 cannot wrap.
    const uint64_t json_length = read_le32(bytes, 12);
    // 28 counts the 12-byte file header and the two 8-byte chunk headers. For example, a 100-byte
    // JSON puts the BIN header at 120 and the BIN data at 128.
    if (json_length + 28 > length) {
        return format_error();
    }
    const size_t bin_header = size_t(20 + json_length);
    if (read_le32(bytes, bin_header + 4) != CHUNK_BIN) {
        return format_error();
    }
    const uint64_t bin_length = read_le32(bytes, bin_header);
    if (28 + json_length + bin_length > length) {
        return format_error();
    }

    auto json = bytes.subspan(20, size_t(json_length));
    // The JSON bytes are viewed as text without copying. A decode failure reports Json rather than
    // Format.
    auto document = decode_document(std::string_view(reinterpret_cast<const char*>(json.data()), json.size()));
    if (!document) {
        return std::unexpected(GltfError {GltfErrorKind::Json, {}});
    }
    return GlbContents {std::move(*document), bytes.subspan(bin_header + 8, size_t(bin_length))};
}

} // namespace quendry::graphics::artwork
