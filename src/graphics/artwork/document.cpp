/*
 * Gives each glTF record a field table for the record codec and decodes a JSON chunk into a
 * Document. It then checks the lengths of the node transform lists, which the codec reads as plain
 * float lists. Each table names the JSON member, the struct member it fills, and whether that
 * member is required, optional or defaulted. decode_document refuses the whole document on any
 * failure.
 */
#include "graphics/artwork/document.hpp"

#include "core/record/codec.hpp"

#include <cmath>
#include <tuple>

namespace quendry::graphics::artwork {

namespace rec = core::record;

// record_fields has a deduced return type, so it can only be used where this definition is
// visible. For that reason, rec::decode<Document> in decode_document has to stay in this file,
// after every table.
constexpr auto Accessor::record_fields()
{
    // min and max are decoded but not checked here, unlike the node lists below.
    return std::tuple {
        rec::optional("bufferView", &Accessor::bufferView),
        rec::defaulted("byteOffset", &Accessor::byteOffset),
        rec::required("componentType", &Accessor::componentType),
        rec::required("count", &Accessor::count),
        rec::required("type", &Accessor::type),
        rec::optional("min", &Accessor::min),
        rec::optional("max", &Accessor::max),
    };
}

constexpr auto BufferView::record_fields()
{
    return std::tuple {
        rec::defaulted("byteOffset", &BufferView::byteOffset),
        rec::required("byteLength", &BufferView::byteLength),
        rec::optional("byteStride", &BufferView::byteStride),
    };
}

// attributes maps names such as POSITION to accessor indices, and load_model looks them up by
// exact name.
constexpr auto Primitive::record_fields()
{
    return std::tuple {
        rec::defaulted("attributes", &Primitive::attributes),
        rec::optional("indices", &Primitive::indices),
        rec::optional("mode", &Primitive::mode),
    };
}

constexpr auto Mesh::record_fields()
{
    return std::tuple {rec::defaulted("primitives", &Mesh::primitives)};
}

constexpr auto Node::record_fields()
{
    return std::tuple {
        rec::defaulted("children", &Node::children),
        rec::optional("translation", &Node::translation),
        rec::optional("rotation", &Node::rotation),
        rec::optional("scale", &Node::scale),
        rec::optional("matrix", &Node::matrix),
        rec::optional("mesh", &Node::mesh),
        rec::optional("skin", &Node::skin),
    };
}

constexpr auto Skin::record_fields()
{
    return std::tuple {
        rec::defaulted("joints", &Skin::joints),
        rec::optional("inverseBindMatrices", &Skin::inverseBindMatrices),
    };
}

// A target without a node still decodes. build_idle_clip refuses it only when its path is
// translation, rotation or scale.
constexpr auto Target::record_fields()
{
    return std::tuple {
        rec::optional("node", &Target::node),
        rec::defaulted("path", &Target::path),
    };
}

constexpr auto Channel::record_fields()
{
    return std::tuple {
        rec::required("sampler", &Channel::sampler),
        rec::required("target", &Channel::target),
    };
}

constexpr auto Sampler::record_fields()
{
    return std::tuple {
        rec::required("input", &Sampler::input),
        rec::required("output", &Sampler::output),
        rec::optional("interpolation", &Sampler::interpolation),
    };
}

constexpr auto Animation::record_fields()
{
    return std::tuple {
        rec::defaulted("channels", &Animation::channels),
        rec::defaulted("samplers", &Animation::samplers),
    };
}

constexpr auto Image::record_fields()
{
    return std::tuple {rec::optional("bufferView", &Image::bufferView)};
}

// Every top-level list is marked defaulted. load_model refuses a document whose meshes, skins or
// images list is empty.
constexpr auto Document::record_fields()
{
    return std::tuple {
        rec::defaulted("accessors", &Document::accessors),
        rec::defaulted("bufferViews", &Document::bufferViews),
        rec::defaulted("meshes", &Document::meshes),
        rec::defaulted("nodes", &Document::nodes),
        rec::defaulted("skins", &Document::skins),
        rec::defaulted("animations", &Document::animations),
        rec::defaulted("images", &Document::images),
    };
}

namespace {

// The codec reads the node's numbers as lists of floats; their lengths, and a
// JSON number too large for a float (which reads as infinite), are checked here.
bool has_shape(const std::optional<std::vector<float>>& numbers, size_t length)
{
    // An absent list passes. A present list needs exactly the given length and only finite
    // numbers; for example, a rotation [0, 0, 0] fails the length-4 check.
    if (!numbers) {
        return true;
    }
    if (numbers->size() != length) {
        return false;
    }
    for (float v : *numbers) {
        if (!std::isfinite(v)) {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<Document> decode_document(std::string_view json)
{
    // Codec errors and the shape errors below both come out as nullopt, so a caller cannot tell
    // them apart.
    auto document = rec::decode<Document>(json);
    if (!document) {
        return std::nullopt;
    }
    // A matrix of 16 numbers passes here, but node_transform in model.cpp still refuses matrix
    // nodes.
    for (const Node& node : document->nodes) {
        if (!has_shape(node.translation, 3) || !has_shape(node.rotation, 4) || !has_shape(node.scale, 3)
            || !has_shape(node.matrix, 16)) {
            return std::nullopt;
        }
    }
    return std::move(*document);
}

} // namespace quendry::graphics::artwork
