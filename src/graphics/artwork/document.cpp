#include "graphics/artwork/document.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <set>
#include <tuple>
#include <type_traits>

// The glTF records are bound to JSON through one field table per record and a
// single generic reader, so the rules (required, defaulted, optional; exact
// integer types; no key twice) are written once.

namespace quendry::graphics::artwork {

namespace {

using nlohmann::json;

enum class Presence {
    Required,
    // Absent keeps the member's default; null is refused.
    Defaulted,
    // Absent or null give none.
    Optional,
};

template <typename R, typename M>
struct Field {
    const char* name;
    M R::* member;
    Presence presence;
};

template <typename R, typename M>
constexpr Field<R, M> field(const char* name, M R::* member, Presence presence)
{
    return {name, member, presence};
}

template <typename R>
struct Fields;

constexpr auto REQ = Presence::Required;
constexpr auto DEF = Presence::Defaulted;
constexpr auto OPT = Presence::Optional;

template <>
struct Fields<Accessor> {
    static constexpr auto table = std::tuple{
        field("bufferView", &Accessor::bufferView, OPT),
        field("byteOffset", &Accessor::byteOffset, DEF),
        field("componentType", &Accessor::componentType, REQ),
        field("count", &Accessor::count, REQ),
        field("type", &Accessor::type, REQ),
        field("min", &Accessor::min, OPT),
        field("max", &Accessor::max, OPT),
    };
};

template <>
struct Fields<BufferView> {
    static constexpr auto table = std::tuple{
        field("byteOffset", &BufferView::byteOffset, DEF),
        field("byteLength", &BufferView::byteLength, REQ),
        field("byteStride", &BufferView::byteStride, OPT),
    };
};

template <>
struct Fields<Primitive> {
    static constexpr auto table = std::tuple{
        field("attributes", &Primitive::attributes, DEF),
        field("indices", &Primitive::indices, OPT),
        field("mode", &Primitive::mode, OPT),
    };
};

template <>
struct Fields<Mesh> {
    static constexpr auto table = std::tuple{field("primitives", &Mesh::primitives, DEF)};
};

template <>
struct Fields<Node> {
    static constexpr auto table = std::tuple{
        field("children", &Node::children, DEF),
        field("translation", &Node::translation, OPT),
        field("rotation", &Node::rotation, OPT),
        field("scale", &Node::scale, OPT),
        field("matrix", &Node::matrix, OPT),
        field("mesh", &Node::mesh, OPT),
        field("skin", &Node::skin, OPT),
    };
};

template <>
struct Fields<Skin> {
    static constexpr auto table = std::tuple{
        field("joints", &Skin::joints, DEF),
        field("inverseBindMatrices", &Skin::inverseBindMatrices, OPT),
    };
};

template <>
struct Fields<Target> {
    static constexpr auto table = std::tuple{
        field("node", &Target::node, OPT),
        field("path", &Target::path, DEF),
    };
};

template <>
struct Fields<Channel> {
    static constexpr auto table = std::tuple{
        field("sampler", &Channel::sampler, REQ),
        field("target", &Channel::target, REQ),
    };
};

template <>
struct Fields<Sampler> {
    static constexpr auto table = std::tuple{
        field("input", &Sampler::input, REQ),
        field("output", &Sampler::output, REQ),
        field("interpolation", &Sampler::interpolation, OPT),
    };
};

template <>
struct Fields<Animation> {
    static constexpr auto table = std::tuple{
        field("channels", &Animation::channels, DEF),
        field("samplers", &Animation::samplers, DEF),
    };
};

template <>
struct Fields<Image> {
    static constexpr auto table = std::tuple{field("bufferView", &Image::bufferView, OPT)};
};

template <>
struct Fields<Document> {
    static constexpr auto table = std::tuple{
        field("accessors", &Document::accessors, DEF),
        field("bufferViews", &Document::bufferViews, DEF),
        field("meshes", &Document::meshes, DEF),
        field("nodes", &Document::nodes, DEF),
        field("skins", &Document::skins, DEF),
        field("animations", &Document::animations, DEF),
        field("images", &Document::images, DEF),
    };
};

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

bool read_value(const json& j, size_t& out)
{
    // Only a plain non-negative integer literal: 3.0, 1e2 and -1 are refused.
    if (!j.is_number_unsigned()) {
        return false;
    }
    uint64_t v = j.get<uint64_t>();
    if (v > std::numeric_limits<size_t>::max()) {
        return false;
    }
    out = size_t(v);
    return true;
}

bool read_value(const json& j, uint32_t& out)
{
    if (!j.is_number_unsigned() || j.get<uint64_t>() > std::numeric_limits<uint32_t>::max()) {
        return false;
    }
    out = uint32_t(j.get<uint64_t>());
    return true;
}

bool read_value(const json& j, double& out)
{
    if (!j.is_number()) {
        return false;
    }
    out = j.get<double>();
    return true;
}

bool read_value(const json& j, float& out)
{
    double v = 0.0;
    // A number beyond float range has no float value; it is refused like a wrong type.
    if (!read_value(j, v) || !std::isfinite(v) || std::fabs(v) > double(std::numeric_limits<float>::max())) {
        return false;
    }
    out = float(v);
    return true;
}

bool read_value(const json& j, std::string& out)
{
    if (!j.is_string()) {
        return false;
    }
    out = j.get_ref<const std::string&>();
    return true;
}

template <typename T>
bool read_value(const json& j, std::vector<T>& out);
template <typename T, size_t N>
bool read_value(const json& j, std::array<T, N>& out);
template <typename T>
bool read_value(const json& j, std::map<std::string, T>& out);
template <typename R>
    requires requires { Fields<R>::table; }
bool read_value(const json& j, R& out);

template <typename T>
bool read_value(const json& j, std::vector<T>& out)
{
    if (!j.is_array()) {
        return false;
    }
    out.clear();
    out.reserve(j.size());
    for (const json& item : j) {
        if (!read_value(item, out.emplace_back())) {
            return false;
        }
    }
    return true;
}

template <typename T, size_t N>
bool read_value(const json& j, std::array<T, N>& out)
{
    if (!j.is_array() || j.size() != N) {
        return false;
    }
    for (size_t i = 0; i < N; ++i) {
        if (!read_value(j[i], out[i])) {
            return false;
        }
    }
    return true;
}

template <typename T>
bool read_value(const json& j, std::map<std::string, T>& out)
{
    if (!j.is_object()) {
        return false;
    }
    out.clear();
    for (const auto& [key, item] : j.items()) {
        if (!read_value(item, out[key])) {
            return false;
        }
    }
    return true;
}

template <typename R, typename M>
bool read_field(const json& object, R& record, const Field<R, M>& f)
{
    auto it = object.find(f.name);
    if (it == object.end()) {
        return f.presence != Presence::Required;
    }
    if constexpr (IsOptional<M>::value) {
        if (it->is_null()) {
            record.*(f.member) = std::nullopt;
            return f.presence == Presence::Optional;
        }
        return read_value(*it, (record.*(f.member)).emplace());
    } else {
        return read_value(*it, record.*(f.member));
    }
}

template <typename R>
    requires requires { Fields<R>::table; }
bool read_value(const json& j, R& out)
{
    if (!j.is_object()) {
        return false;
    }
    out = R{};
    return std::apply([&](const auto&... f) { return (read_field(j, out, f) && ...); }, Fields<R>::table);
}

// Keys seen in each object being parsed, innermost last.
struct DuplicateKeyGuard {
    std::vector<std::set<std::string>> open;
    bool duplicate = false;

    bool operator()(int /*depth*/, json::parse_event_t event, json& parsed)
    {
        switch (event) {
        case json::parse_event_t::object_start: open.emplace_back(); break;
        case json::parse_event_t::object_end:
            if (!open.empty()) {
                open.pop_back();
            }
            break;
        case json::parse_event_t::key:
            if (!open.empty() && !open.back().insert(parsed.get<std::string>()).second) {
                duplicate = true;
            }
            break;
        default: break;
        }
        return true;
    }
};

} // namespace

std::optional<Document> decode_document(std::string_view text)
{
    DuplicateKeyGuard guard;
    json::parser_callback_t callback = [&guard](int depth, json::parse_event_t event, json& parsed) {
        return guard(depth, event, parsed);
    };
    json parsed = json::parse(text.begin(), text.end(), callback, /*allow_exceptions=*/false);
    if (parsed.is_discarded() || guard.duplicate) {
        return std::nullopt;
    }
    Document document;
    if (!read_value(parsed, document)) {
        return std::nullopt;
    }
    return document;
}

} // namespace quendry::graphics::artwork
