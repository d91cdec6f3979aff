// What the copy's readers need of a namespace's entry in local-data.json.
// The state file itself belongs to storage; this reads only the few members
// that decide where the copy lives and whether agents may read it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quendry::localdata::export_::copy {

struct Retire {
    std::string base;
    std::string generation;
};

struct NamespaceEntry {
    bool mcp_enabled = false;
    std::optional<std::string> location;
    std::optional<Retire> retire;
};

// A missing or unreadable file, a repeated key, or a member of the wrong
// type gives the default entry (agents may not read).
NamespaceEntry load_namespace_entry(const std::filesystem::path& config_dir, std::string_view namespace_key);

} // namespace quendry::localdata::export_::copy
