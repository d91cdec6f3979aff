// The records of the memory search: the two request bodies and the two
// answers. Keys the server adds are passed over.
#pragma once

#include "core/record/codec.hpp"

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace quendry::page::understory::memory {

struct SearchRequest {
    // The query exactly as typed, spaces included.
    std::string text;

    static constexpr std::string_view record_name = "SearchRequest";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {required("text", &SearchRequest::text)};
    }
};

struct EvidenceRequest {
    // The hit's reference, passed back unchanged (even when empty).
    std::string ref;

    static constexpr std::string_view record_name = "EvidenceRequest";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {required("ref", &EvidenceRequest::ref)};
    }
};

struct MemoryHit {
    std::string ref {};
    std::string learned_at {};
    std::string text {};
    // The server shortened the text for display.
    bool truncated = false;

    bool operator==(const MemoryHit&) const = default;

    static constexpr std::string_view record_name = "MemoryHit";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("ref", &MemoryHit::ref), defaulted("learned_at", &MemoryHit::learned_at),
            defaulted("text", &MemoryHit::text), defaulted("truncated", &MemoryHit::truncated)};
    }
};

// The evidence answer carries the same keys as a hit.
using MemoryEvidence = MemoryHit;

struct SearchResponse {
    std::vector<MemoryHit> hits {};
    std::int64_t searched = 0;
    bool results_truncated = false;

    bool operator==(const SearchResponse&) const = default;

    static constexpr std::string_view record_name = "SearchResponse";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("hits", &SearchResponse::hits), defaulted("searched", &SearchResponse::searched),
            defaulted("results_truncated", &SearchResponse::results_truncated)};
    }
};

} // namespace quendry::page::understory::memory
