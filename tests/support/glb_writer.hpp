#pragma once

// Writes binary glTF files for fixtures and generated assets. The document is
// an nlohmann JSON value the caller shapes freely (including into something a
// reader must refuse); the builder keeps the BIN chunk and adds buffer views
// and accessors over it.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quendry::test {

// The raw container: header, one JSON chunk, then (when given) one BIN chunk.
// Chunk types and the version can be set wrong on purpose.
struct GlbLayout {
    uint32_t version = 2;
    uint32_t json_type = 0x4E4F534A;
    uint32_t bin_type = 0x004E4942;
    bool with_bin = true;
    // Replaces the total length written in bytes 8-11.
    std::optional<uint32_t> total_length;
};

std::vector<uint8_t> glb_container(std::string_view json, std::span<const uint8_t> bin, const GlbLayout& layout = {});

class GlbBuilder {
public:
    GlbBuilder();

    nlohmann::json& document() { return document_; }
    const nlohmann::json& document() const { return document_; }
    std::vector<uint8_t>& bin() { return bin_; }

    // Appends bytes to the BIN chunk (aligned to 4) and adds a buffer view
    // over them; returns the view's index.
    size_t add_view(std::span<const uint8_t> bytes, std::optional<size_t> stride = std::nullopt);

    // Adds a buffer view and a tightly packed accessor over it; returns the
    // accessor's index.
    size_t add_floats(std::span<const float> values, const std::string& type);
    size_t add_bytes(std::span<const uint8_t> values, const std::string& type);
    size_t add_u16(std::span<const uint16_t> values, const std::string& type = "SCALAR");
    size_t add_u32(std::span<const uint32_t> values, const std::string& type = "SCALAR");

    // The file, with "buffers" set to the BIN chunk's length.
    std::vector<uint8_t> build(const GlbLayout& layout = {}) const;

private:
    size_t add_accessor(size_t view, uint32_t component_type, size_t count, const std::string& type);

    nlohmann::json document_;
    std::vector<uint8_t> bin_;
};

} // namespace quendry::test
