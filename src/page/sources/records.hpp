// The records of the connectors answers: one row per source the server knows
// for the person, and the answer to a sync request.
#pragma once

#include "core/record/codec.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace quendry::page::sources {

struct SourceRow {
    std::string provider;
    bool available = false;
    bool connected = false;
    // The times stay as received; they are read only when shown.
    std::optional<std::string> connected_at {};
    std::optional<std::string> last_synced_at {};
    bool quiet = false;
    std::optional<std::string> needs_attention_since {};
    std::uint32_t instances = 0;
    bool multi = false;

    bool operator==(const SourceRow&) const = default;

    static constexpr std::string_view record_name = "SourceRow";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {required("provider", &SourceRow::provider), defaulted("available", &SourceRow::available),
            defaulted("connected", &SourceRow::connected), optional("connected_at", &SourceRow::connected_at),
            optional("last_synced_at", &SourceRow::last_synced_at), defaulted("quiet", &SourceRow::quiet),
            optional("needs_attention_since", &SourceRow::needs_attention_since),
            defaulted("instances", &SourceRow::instances), defaulted("multi", &SourceRow::multi)};
    }
};

using SourceRows = std::vector<SourceRow>;

struct SyncOut {
    std::vector<std::string> queued {};
    std::uint32_t queued_accounts = 0;
    std::vector<std::string> push {};

    static constexpr std::string_view record_name = "SyncOut";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("queued", &SyncOut::queued),
            defaulted("queued_accounts", &SyncOut::queued_accounts), defaulted("push", &SyncOut::push)};
    }
};

} // namespace quendry::page::sources
