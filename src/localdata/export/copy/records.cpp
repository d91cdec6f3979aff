#include "localdata/export/copy/records.hpp"

#include "localdata/export/copy/strict_json.hpp"

#include <limits>

namespace quendry::localdata::export_::copy {

namespace {

using nlohmann::json;

// One record's members, reached by key in the object form or by position in
// the array form.
class Members {
public:
    explicit Members(const json& value) : value_(value) {}
    bool valid() const { return value_.is_object() || value_.is_array(); }

    const json* get(std::string_view key, std::size_t index) const
    {
        if (value_.is_object()) {
            auto it = value_.find(key);
            return it == value_.end() ? nullptr : &*it;
        }
        return index < value_.size() ? &value_[index] : nullptr;
    }

    bool too_long(std::size_t count) const { return value_.is_array() && value_.size() > count; }

private:
    const json& value_;
};

std::optional<std::uint64_t> as_unsigned(const json* v)
{
    if (!v) return std::nullopt;
    if (v->is_number_unsigned()) return v->get<std::uint64_t>();
    if (v->is_number_integer() && v->get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v->get<std::int64_t>());
    return std::nullopt;
}

std::optional<std::string> as_text(const json* v)
{
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

std::optional<std::uint32_t> as_u32(const json* v)
{
    auto n = as_unsigned(v);
    if (!n || *n > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(*n);
}

std::optional<Dataset> decode_dataset(const json& value)
{
    Members m(value);
    if (!m.valid() || m.too_long(5)) return std::nullopt;
    Dataset d;
    auto name = as_text(m.get("name", 0));
    auto file = as_text(m.get("file", 1));
    auto bytes = as_unsigned(m.get("bytes", 3));
    auto synced = as_text(m.get("syncedAt", 4));
    if (!name || !file || !bytes || !synced) return std::nullopt;
    if (auto* rows = m.get("rows", 2); rows && !rows->is_null()) {
        d.rows = as_unsigned(rows);
        if (!d.rows) return std::nullopt;
    }
    d.name = std::move(*name);
    d.file = std::move(*file);
    d.bytes = *bytes;
    d.syncedAt = std::move(*synced);
    return d;
}

std::optional<Profile> decode_profile(const json& value)
{
    Members m(value);
    if (!m.valid() || m.too_long(3)) return std::nullopt;
    auto file = as_text(m.get("file", 0));
    auto bytes = as_unsigned(m.get("bytes", 1));
    auto synced = as_text(m.get("syncedAt", 2));
    if (!file || !bytes || !synced) return std::nullopt;
    return Profile{.file = std::move(*file), .bytes = *bytes, .syncedAt = std::move(*synced)};
}

std::optional<Current> decode_current(const json& value)
{
    Members m(value);
    if (!m.valid() || m.too_long(3)) return std::nullopt;
    auto version = as_u32(m.get("schemaVersion", 0));
    auto ns = as_text(m.get("namespace", 1));
    auto updated = as_text(m.get("updatedAt", 2));
    if (!version || !ns || !updated) return std::nullopt;
    return Current{.schemaVersion = *version, .namespace_ = std::move(*ns), .updatedAt = std::move(*updated)};
}

json encode_dataset(const Dataset& d)
{
    json out = json::object();
    out["name"] = d.name;
    out["file"] = d.file;
    out["rows"] = d.rows ? json(*d.rows) : json(nullptr);
    out["bytes"] = d.bytes;
    out["syncedAt"] = d.syncedAt;
    return out;
}

// Compact JSON with the members in declaration order, which nlohmann's own
// (sorted) objects cannot keep.
void write_ordered(std::string& out, const std::vector<std::pair<std::string_view, std::string>>& members)
{
    out += '{';
    bool first = true;
    for (auto& [key, encoded] : members) {
        if (!first) out += ',';
        first = false;
        out += json(std::string(key)).dump();
        out += ':';
        out += encoded;
    }
    out += '}';
}

std::string dataset_text(const Dataset& d)
{
    std::string out;
    auto enc = encode_dataset(d);
    write_ordered(out, {{"name", enc["name"].dump()}, {"file", enc["file"].dump()}, {"rows", enc["rows"].dump()},
                           {"bytes", enc["bytes"].dump()}, {"syncedAt", enc["syncedAt"].dump()}});
    return out;
}

} // namespace

std::optional<Manifest> decode_manifest_value(const json& value)
{
    Members m(value);
    if (!m.valid() || m.too_long(6)) return std::nullopt;
    auto version = as_u32(m.get("schemaVersion", 0));
    auto ns = as_text(m.get("namespace", 1));
    auto app = as_text(m.get("appVersion", 2));
    auto synced = as_text(m.get("syncedAt", 3));
    auto* datasets = m.get("datasets", 4);
    if (!version || !ns || !app || !synced || !datasets || !datasets->is_array()) return std::nullopt;
    Manifest out{.schemaVersion = *version, .namespace_ = std::move(*ns), .appVersion = std::move(*app),
        .syncedAt = std::move(*synced), .datasets = {}, .profile = std::nullopt};
    for (auto& entry : *datasets) {
        auto d = decode_dataset(entry);
        if (!d) return std::nullopt;
        out.datasets.push_back(std::move(*d));
    }
    if (auto* profile = m.get("profile", 5); profile && !profile->is_null()) {
        out.profile = decode_profile(*profile);
        if (!out.profile) return std::nullopt;
    }
    return out;
}

std::optional<Current> parse_current_v1(std::string_view bytes)
{
    auto value = parse_strict_json(bytes);
    if (!value) return std::nullopt;
    auto current = decode_current(*value);
    if (!current || current->schemaVersion != 1) return std::nullopt;
    return current;
}

std::optional<Manifest> parse_manifest_v1(std::string_view bytes)
{
    auto value = parse_strict_json(bytes);
    if (!value) return std::nullopt;
    auto manifest = decode_manifest_value(*value);
    if (!manifest || manifest->schemaVersion != 1) return std::nullopt;
    return manifest;
}

std::string serialize_current(const Current& c)
{
    std::string out;
    write_ordered(out, {{"schemaVersion", json(c.schemaVersion).dump()}, {"namespace", json(c.namespace_).dump()},
                           {"updatedAt", json(c.updatedAt).dump()}});
    return out;
}

std::string serialize_manifest(const Manifest& m)
{
    std::string datasets = "[";
    for (std::size_t i = 0; i < m.datasets.size(); ++i) {
        if (i) datasets += ',';
        datasets += dataset_text(m.datasets[i]);
    }
    datasets += ']';
    std::string profile = "null";
    if (m.profile) {
        profile.clear();
        write_ordered(profile, {{"file", json(m.profile->file).dump()}, {"bytes", json(m.profile->bytes).dump()},
                                   {"syncedAt", json(m.profile->syncedAt).dump()}});
    }
    std::string out;
    write_ordered(out, {{"schemaVersion", json(m.schemaVersion).dump()}, {"namespace", json(m.namespace_).dump()},
                           {"appVersion", json(m.appVersion).dump()}, {"syncedAt", json(m.syncedAt).dump()},
                           {"datasets", datasets}, {"profile", profile}});
    return out;
}

} // namespace quendry::localdata::export_::copy
