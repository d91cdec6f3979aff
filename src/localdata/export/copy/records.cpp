/*
 * Thin wrappers over the core record codec for current.json and manifest.json: the parse functions
 * also demand schemaVersion 1, and serialization uses the compact encoding.
 */
#include "localdata/export/copy/records.hpp"

namespace quendry::localdata::export_::copy {

std::optional<Manifest> decode_manifest_value(const nlohmann::json& value)
{
    // No schemaVersion check here, unlike parse_manifest_v1.
    auto manifest = core::record::decode_value<Manifest>(value);
    if (!manifest) return std::nullopt;
    return std::move(*manifest);
}

std::optional<Current> parse_current_v1(std::string_view bytes)
{
    auto current = core::record::decode<Current>(bytes);
    // A document that decodes but carries another version, such as 2, is refused like malformed
    // text.
    if (!current || current->schemaVersion != 1) return std::nullopt;
    return std::move(*current);
}

std::optional<Manifest> parse_manifest_v1(std::string_view bytes)
{
    auto manifest = core::record::decode<Manifest>(bytes);
    if (!manifest || manifest->schemaVersion != 1) return std::nullopt;
    return std::move(*manifest);
}

std::string serialize_current(const Current& current)
{
    return core::record::encode_compact(current);
}

std::string serialize_manifest(const Manifest& manifest)
{
    return core::record::encode_compact(manifest);
}

} // namespace quendry::localdata::export_::copy
