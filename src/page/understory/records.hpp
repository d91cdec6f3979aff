// The records of the Understory page's three answers: the twin, the animal
// history and the findings. A section the twin answer left out and an empty
// one mean different things, so its sections stay optional. The animal
// envelope is the Today answer's record.
#pragma once

#include "core/record/codec.hpp"
#include "page/today/records.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace quendry::page::understory {

using today::AnimalEnvelope;
using today::AnimalState;

// One entry of the story. In record_fields, id, content and position are declared required and ts
// optional.
struct StoryEntry {
    std::int64_t id = 0;
    std::string content {};
    std::int64_t position = 0;
    std::optional<std::string> ts {};

    bool operator==(const StoryEntry&) const = default;

    static constexpr std::string_view record_name = "StoryEntry";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {required("id", &StoryEntry::id), required("content", &StoryEntry::content),
            required("position", &StoryEntry::position), optional("ts", &StoryEntry::ts)};
    }
};

// No field is declared required here: content, last_msg_id and entries are defaulted, and
// updated_at is optional.
struct StoryOut {
    std::string content {};
    std::int64_t last_msg_id = 0;
    std::optional<std::string> updated_at {};
    std::vector<StoryEntry> entries {};

    bool operator==(const StoryOut&) const = default;

    static constexpr std::string_view record_name = "StoryOut";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("content", &StoryOut::content), defaulted("last_msg_id", &StoryOut::last_msg_id),
            optional("updated_at", &StoryOut::updated_at), defaulted("entries", &StoryOut::entries)};
    }
};

// The superseded_by and ended_at fields decide partition_items: a fact with neither set is
// current, and any other fact is earlier.
struct MemoryFact {
    std::int64_t id = 0;
    std::string kind {};
    std::string content {};
    // Origin is the only defaulted field; the other plain strings are declared required.
    std::string origin {};
    std::string ts {};
    // When set, this fact is filed among the earlier memories, as it is when ended_at is set.
    std::optional<std::int64_t> superseded_by {};
    std::optional<std::string> ended_at {};

    bool operator==(const MemoryFact&) const = default;

    static constexpr std::string_view record_name = "MemoryFact";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {required("id", &MemoryFact::id), required("kind", &MemoryFact::kind),
            required("content", &MemoryFact::content), defaulted("origin", &MemoryFact::origin),
            required("ts", &MemoryFact::ts), optional("superseded_by", &MemoryFact::superseded_by),
            optional("ended_at", &MemoryFact::ended_at)};
    }
};

// The label is required; recorded_on may be absent.
struct Place {
    std::string label {};
    std::optional<std::string> recorded_on {};

    bool operator==(const Place&) const = default;

    static constexpr std::string_view record_name = "Place";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {required("label", &Place::label), optional("recorded_on", &Place::recorded_on)};
    }
};

// Reading names to values; kept sorted by name, the order the page lists
// them in.
using Readings = std::map<std::string, double>;

// Every section is optional so load_understory can tell a section the server left out from an
// empty one.
struct UnderstoryResponse {
    std::optional<AnimalEnvelope> animal {};
    std::optional<StoryOut> story {};
    std::optional<std::vector<MemoryFact>> memories {};
    std::optional<Readings> readings {};
    std::optional<Place> place {};
    // Names of sections the server declares unavailable; load_understory consults it only for
    // "place".
    std::vector<std::string> unavailable {};

    static constexpr std::string_view record_name = "UnderstoryResponse";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {optional("animal", &UnderstoryResponse::animal),
            optional("story", &UnderstoryResponse::story), optional("memories", &UnderstoryResponse::memories),
            optional("readings", &UnderstoryResponse::readings), optional("place", &UnderstoryResponse::place),
            defaulted("unavailable", &UnderstoryResponse::unavailable)};
    }
};

// All five fields are declared required.
struct LedgerDay {
    std::string date {};
    std::string animal {};
    std::string name {};
    std::string state {};
    bool settled = false;

    bool operator==(const LedgerDay&) const = default;

    static constexpr std::string_view record_name = "LedgerDay";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {required("date", &LedgerDay::date), required("animal", &LedgerDay::animal),
            required("name", &LedgerDay::name), required("state", &LedgerDay::state),
            required("settled", &LedgerDay::settled)};
    }
};

// merge_twin_answer copies started_on and entries into the TwinPage when the history request
// succeeds.
struct LedgerOut {
    std::optional<std::string> started_on {};
    std::vector<LedgerDay> entries {};

    bool operator==(const LedgerOut&) const = default;

    static constexpr std::string_view record_name = "LedgerOut";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {optional("started_on", &LedgerOut::started_on), defaulted("entries", &LedgerOut::entries)};
    }
};

// A label and value pair shown under a finding; both default when absent.
struct EvidenceRow {
    std::string label {};
    std::string value {};

    bool operator==(const EvidenceRow&) const = default;

    static constexpr std::string_view record_name = "EvidenceRow";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("label", &EvidenceRow::label), defaulted("value", &EvidenceRow::value)};
    }
};

// Only the headline is read by findings_summary, and only from the first finding.
struct Finding {
    std::optional<std::string> eyebrow {};
    std::string headline {};
    std::optional<std::string> comparison {};
    std::optional<std::string> summary {};
    std::vector<EvidenceRow> evidence {};
    std::vector<std::string> sources {};

    bool operator==(const Finding&) const = default;

    static constexpr std::string_view record_name = "Finding";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {optional("eyebrow", &Finding::eyebrow), defaulted("headline", &Finding::headline),
            optional("comparison", &Finding::comparison), optional("summary", &Finding::summary),
            defaulted("evidence", &Finding::evidence), defaulted("sources", &Finding::sources)};
    }
};

// findings_summary counts these entries rather than reading them.
struct Gathering {
    std::string title {};
    std::optional<std::string> detail {};

    bool operator==(const Gathering&) const = default;

    static constexpr std::string_view record_name = "Gathering";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("title", &Gathering::title), optional("detail", &Gathering::detail)};
    }
};

// window_days and minimum_days_per_side fall back to their defaulted values when the answer omits
// them.
struct FindingsResponse {
    std::int64_t window_days = 0;
    std::int64_t minimum_days_per_side = 0;
    std::vector<Finding> findings {};
    std::vector<Gathering> gathering {};

    bool operator==(const FindingsResponse&) const = default;

    static constexpr std::string_view record_name = "FindingsResponse";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("window_days", &FindingsResponse::window_days),
            defaulted("minimum_days_per_side", &FindingsResponse::minimum_days_per_side),
            defaulted("findings", &FindingsResponse::findings), defaulted("gathering", &FindingsResponse::gathering)};
    }
};

} // namespace quendry::page::understory
