// The records of the People page's answers: the directory, the patterns
// across people ("/device/people/shape"), one person's card and rhythm, and
// the sources that vouch for people. Every member may be absent; null is
// taken only where the server may send it.
#pragma once

#include "core/record/codec.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace quendry::page::people {

// Identity linking --------------------------------------------------------

struct SourceContextEntry {
    // One entry of IdentitySummary::source_context: a provider string and a link count. Because
    // any member may be missing, an entry can arrive with an empty provider and a count of 0.
    std::string provider {};
    std::uint64_t link_count = 0;

    // Defaulted equality compares every member in declaration order, so a member added to the
    // struct joins the comparison with no further code; the same holds for every record in this
    // file.
    bool operator==(const SourceContextEntry&) const = default;
    // The codec's name for this record; it equals the struct name for every record here except the
    // two latency records, which both use "Latency".
    static constexpr std::string_view record_name = "SourceContextEntry";
    // Pairs each wire key with a member pointer. The key strings, not the member names, are what
    // the JSON must use, so renaming a member leaves the wire format unchanged, while changing a
    // key string changes what is read.
    static constexpr auto record_fields()
    {
        using namespace core::record;
        // Each defaulted member has an initialiser, and a missing key leaves that initialiser in
        // place.
        return std::tuple {defaulted("provider", &SourceContextEntry::provider),
            defaulted("link_count", &SourceContextEntry::link_count)};
    }
};

// Carried at the level of the directory card and of the person card.
struct IdentitySummary {
    // The two counters arrive separately from source_context; nothing here ties source_count to
    // source_context.size(), so they need not match.
    std::uint64_t identity_count = 0;
    std::uint64_t source_count = 0;
    // Entries are kept in the order they are decoded, and a provider that appears twice stays
    // twice, since a vector neither sorts nor merges.
    std::vector<SourceContextEntry> source_context {};

    bool operator==(const IdentitySummary&) const = default;
    static constexpr std::string_view record_name = "IdentitySummary";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("identity_count", &IdentitySummary::identity_count),
            defaulted("source_count", &IdentitySummary::source_count),
            defaulted("source_context", &IdentitySummary::source_context)};
    }
};

// One row of SourcesOverview::sources: two strings and two unsigned 64-bit counts, each falling
// back to its initialiser when missing.
struct SourceSummary {
    std::string provider {};
    std::string kind {};
    std::uint64_t people = 0;
    std::uint64_t waiting = 0;

    bool operator==(const SourceSummary&) const = default;
    static constexpr std::string_view record_name = "SourceSummary";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("provider", &SourceSummary::provider), defaulted("kind", &SourceSummary::kind),
            defaulted("people", &SourceSummary::people), defaulted("waiting", &SourceSummary::waiting)};
    }
};

// `ready` false: the server cannot give the figures now.
struct SourcesOverview {
    // Defaults to false, so an answer that lacks the key reads as not ready even when sources are
    // listed.
    bool ready = false;
    std::vector<SourceSummary> sources {};

    bool operator==(const SourcesOverview&) const = default;
    static constexpr std::string_view record_name = "SourcesOverview";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {
            defaulted("ready", &SourcesOverview::ready), defaulted("sources", &SourcesOverview::sources)};
    }
};

// Directory ---------------------------------------------------------------

struct Exchange {
    // The exchange counts carried by both DirectoryCard and PersonCard; shape comes from the
    // server as a string and is not derived here from sent and received.
    std::uint64_t sent = 0;
    std::uint64_t received = 0;
    std::string shape {};

    bool operator==(const Exchange&) const = default;
    static constexpr std::string_view record_name = "Exchange";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("sent", &Exchange::sent), defaulted("received", &Exchange::received),
            defaulted("shape", &Exchange::shape)};
    }
};

struct DirectoryCard {
    // Signed 64-bit, the same type that get_person_card and get_person_rhythm take, so a card's id
    // can be passed to them unchanged.
    std::int64_t id = 0;
    std::string name {};
    std::string status {};
    std::string entity_kind {};
    std::string bond {};
    std::string momentum {};
    // recent_at and structured_line are the card's only optional members: std::nullopt stands for
    // a missing or null value and keeps that case apart from any string the server sends.
    std::optional<std::string> recent_at {};
    std::optional<std::string> structured_line {};
    std::string history_state {};
    std::uint64_t interaction_count = 0;
    std::string origin {};
    Exchange exchange {};
    // Unlike exchange, which is read from its own "exchange" object, identity is flattened: its
    // identity_count, source_count and source_context keys sit beside id and name in the card
    // object itself.
    IdentitySummary identity {};

    bool operator==(const DirectoryCard&) const = default;
    static constexpr std::string_view record_name = "DirectoryCard";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("id", &DirectoryCard::id), defaulted("name", &DirectoryCard::name),
            defaulted("status", &DirectoryCard::status), defaulted("entity_kind", &DirectoryCard::entity_kind),
            defaulted("bond", &DirectoryCard::bond), defaulted("momentum", &DirectoryCard::momentum),
            optional("recent_at", &DirectoryCard::recent_at),
            optional("structured_line", &DirectoryCard::structured_line),
            defaulted("history_state", &DirectoryCard::history_state),
            defaulted("interaction_count", &DirectoryCard::interaction_count),
            defaulted("origin", &DirectoryCard::origin), defaulted("exchange", &DirectoryCard::exchange),
            flatten(&DirectoryCard::identity)};
    }
};

struct DirectoryTotals {
    // Five counters for the directory as a whole; each defaults to 0, so a totals object missing a
    // key reports 0 for it.
    std::uint64_t matched = 0;
    std::uint64_t corpus = 0;
    std::uint64_t with_history = 0;
    std::uint64_t two_way = 0;
    std::uint64_t inbound_only = 0;

    bool operator==(const DirectoryTotals&) const = default;
    static constexpr std::string_view record_name = "DirectoryTotals";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("matched", &DirectoryTotals::matched),
            defaulted("corpus", &DirectoryTotals::corpus), defaulted("with_history", &DirectoryTotals::with_history),
            defaulted("two_way", &DirectoryTotals::two_way), defaulted("inbound_only", &DirectoryTotals::inbound_only)};
    }
};

struct DirectoryPage {
    std::vector<DirectoryCard> people {};
    // std::nullopt when the server sends null or leaves the key out.
    std::optional<std::string> next_cursor {};
    bool has_any_history = false;
    bool lifetime_ordering = false;
    // Optional, so a page sent without totals can be told apart from one whose totals are all 0;
    // directory_request_for always sets include_totals to true.
    std::optional<DirectoryTotals> totals {};

    bool operator==(const DirectoryPage&) const = default;
    static constexpr std::string_view record_name = "DirectoryPage";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("people", &DirectoryPage::people),
            optional("next_cursor", &DirectoryPage::next_cursor),
            defaulted("has_any_history", &DirectoryPage::has_any_history),
            defaulted("lifetime_ordering", &DirectoryPage::lifetime_ordering),
            optional("totals", &DirectoryPage::totals)};
    }
};

// The directory's filter, by how the person exchanges with the people.
enum class ExchangeFilter : std::uint8_t { Exchanges = 0, Inbound = 1, Everyone = 2 };

// The default for DirectoryRequest::limit; directory_request_for keeps it, so the directory asks
// for 20 cards per request.
inline constexpr std::uint32_t DIRECTORY_LIMIT = 20;

// The body of the directory request; members left out as the server expects.
struct DirectoryRequest {
    // With Omit::WhenNone, a none prefix drops the key from the body rather than sending null;
    // cursor follows the same rule.
    std::optional<std::string> display_name_prefix {};
    // With Omit::WhenEmpty, an empty list, which is what exchange_filter_key returns for Everyone,
    // sends no exchange key.
    std::vector<std::string> exchange {};
    // sort and limit carry no omit rule, so both are always written; sort defaults to "directory".
    std::string sort = "directory";
    std::uint32_t limit = DIRECTORY_LIMIT;
    std::optional<std::string> cursor {};
    // Always written: false from new_directory_request and true from directory_request_for. For
    // example, new_directory_request() writes sort "directory", limit 20 and include_totals false,
    // and leaves out the prefix, exchange and cursor keys.
    bool include_totals = false;

    bool operator==(const DirectoryRequest&) const = default;
    static constexpr std::string_view record_name = "DirectoryRequest";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {optional("display_name_prefix", &DirectoryRequest::display_name_prefix, Omit::WhenNone),
            defaulted("exchange", &DirectoryRequest::exchange, Omit::WhenEmpty),
            defaulted("sort", &DirectoryRequest::sort), defaulted("limit", &DirectoryRequest::limit),
            optional("cursor", &DirectoryRequest::cursor, Omit::WhenNone),
            defaulted("include_totals", &DirectoryRequest::include_totals)};
    }
};

// Shared by the patterns and the rhythm --------------------------------------

struct Window {
    // Kept as strings; nothing in this file parses, compares or orders the two ends.
    std::string start {};
    std::string end {};

    bool operator==(const Window&) const = default;
    static constexpr std::string_view record_name = "Window";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("start", &Window::start), defaulted("end", &Window::end)};
    }
};

// Three separate counts shared by Shape and RhythmWindow; no total or ratio is stored, and
// undirected stands apart from sent and received.
struct Reciprocity {
    std::uint64_t sent = 0;
    std::uint64_t received = 0;
    std::uint64_t undirected = 0;

    bool operator==(const Reciprocity&) const = default;
    static constexpr std::string_view record_name = "Reciprocity";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("sent", &Reciprocity::sent), defaulted("received", &Reciprocity::received),
            defaulted("undirected", &Reciprocity::undirected)};
    }
};

// Shared by Shape and RhythmWindow; each count falls back to 0 when missing.
struct Initiation {
    std::uint64_t by_me = 0;
    std::uint64_t by_them = 0;

    bool operator==(const Initiation&) const = default;
    static constexpr std::string_view record_name = "Initiation";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("by_me", &Initiation::by_me), defaulted("by_them", &Initiation::by_them)};
    }
};

// One week keyed by its week_start string; Shape::trend and RhythmWindow::rhythm are both vectors
// of it, and both are kept in decoded order.
struct WeekPoint {
    std::string week_start {};
    std::uint64_t sent = 0;
    std::uint64_t received = 0;

    bool operator==(const WeekPoint&) const = default;
    static constexpr std::string_view record_name = "WeekPoint";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("week_start", &WeekPoint::week_start), defaulted("sent", &WeekPoint::sent),
            defaulted("received", &WeekPoint::received)};
    }
};

// Patterns ----------------------------------------------------------------

struct MonthPoint {
    // One entry of Breadth::per_month, pairing a month string with a people count.
    std::string month {};
    std::uint64_t people = 0;

    bool operator==(const MonthPoint&) const = default;
    static constexpr std::string_view record_name = "MonthPoint";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("month", &MonthPoint::month), defaulted("people", &MonthPoint::people)};
    }
};

struct Breadth {
    // Both the current and the previous-window counts are stored as they come; no change or ratio
    // between them is computed here.
    std::uint64_t people_active = 0;
    std::uint64_t people_active_previous_window = 0;
    std::vector<MonthPoint> per_month {};

    bool operator==(const Breadth&) const = default;
    static constexpr std::string_view record_name = "Breadth";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("people_active", &Breadth::people_active),
            defaulted("people_active_previous_window", &Breadth::people_active_previous_window),
            defaulted("per_month", &Breadth::per_month)};
    }
};

struct PatternsLatency {
    // The medians are optional, so a missing or null median is kept apart from a median of 0
    // minutes, while the people and n counts beside them fall back to 0.
    std::optional<std::int64_t> me_p50_minutes {};
    std::uint64_t me_people = 0;
    std::uint64_t me_n = 0;
    std::optional<std::int64_t> them_p50_minutes {};
    std::uint64_t them_people = 0;
    std::uint64_t them_n = 0;

    bool operator==(const PatternsLatency&) const = default;
    // Shares the record name "Latency" with PersonLatency; the two are separate C++ types, and
    // this one adds me_people and them_people.
    static constexpr std::string_view record_name = "Latency";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {optional("me_p50_minutes", &PatternsLatency::me_p50_minutes),
            defaulted("me_people", &PatternsLatency::me_people), defaulted("me_n", &PatternsLatency::me_n),
            optional("them_p50_minutes", &PatternsLatency::them_p50_minutes),
            defaulted("them_people", &PatternsLatency::them_people), defaulted("them_n", &PatternsLatency::them_n)};
    }
};

// One entry of Portfolio::categories: a category string and its people count.
struct Category {
    std::string category {};
    std::uint64_t people = 0;

    bool operator==(const Category&) const = default;
    static constexpr std::string_view record_name = "Category";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("category", &Category::category), defaulted("people", &Category::people)};
    }
};

// The category list and the two active counters are decoded independently; nothing here requires
// the category counts to add up to labelled_active.
struct Portfolio {
    std::vector<Category> categories {};
    std::uint64_t labelled_active = 0;
    std::uint64_t unlabelled_active = 0;

    bool operator==(const Portfolio&) const = default;
    static constexpr std::string_view record_name = "Portfolio";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("categories", &Portfolio::categories),
            defaulted("labelled_active", &Portfolio::labelled_active),
            defaulted("unlabelled_active", &Portfolio::unlabelled_active)};
    }
};

// person_id is signed 64-bit like DirectoryCard::id; days and messages fall back to 0 when
// missing.
struct TopShare {
    std::int64_t person_id = 0;
    std::string name {};
    std::uint64_t days = 0;
    std::uint64_t messages = 0;

    bool operator==(const TopShare&) const = default;
    static constexpr std::string_view record_name = "TopShare";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("person_id", &TopShare::person_id), defaulted("name", &TopShare::name),
            defaulted("days", &TopShare::days), defaulted("messages", &TopShare::messages)};
    }
};

// The same days and messages counts as TopShare plus a people count, held as a single object
// rather than one per person.
struct OthersFold {
    std::uint64_t people = 0;
    std::uint64_t days = 0;
    std::uint64_t messages = 0;

    bool operator==(const OthersFold&) const = default;
    static constexpr std::string_view record_name = "OthersFold";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("people", &OthersFold::people), defaulted("days", &OthersFold::days),
            defaulted("messages", &OthersFold::messages)};
    }
};

// Only latency and portfolio are optional here: when the answer omits them they hold std::nullopt,
// while every other section falls back to its default-built struct or an empty vector.
struct Shape {
    Window window {};
    Breadth breadth {};
    Reciprocity reciprocity {};
    Initiation initiation {};
    std::optional<PatternsLatency> latency {};
    std::optional<Portfolio> portfolio {};
    std::vector<TopShare> top_shares {};
    OthersFold others_fold {};
    std::vector<WeekPoint> trend {};

    bool operator==(const Shape&) const = default;
    static constexpr std::string_view record_name = "Shape";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("window", &Shape::window), defaulted("breadth", &Shape::breadth),
            defaulted("reciprocity", &Shape::reciprocity), defaulted("initiation", &Shape::initiation),
            optional("latency", &Shape::latency), optional("portfolio", &Shape::portfolio),
            defaulted("top_shares", &Shape::top_shares), defaulted("others_fold", &Shape::others_fold),
            defaulted("trend", &Shape::trend)};
    }
};

// Person card -------------------------------------------------------------

struct PersonIdentity {
    // Read from the card's nested "person" object; it carries the same id, name, status,
    // entity_kind and origin keys as DirectoryCard.
    std::int64_t id = 0;
    std::string name {};
    std::string status {};
    std::string entity_kind {};
    std::string origin {};

    bool operator==(const PersonIdentity&) const = default;
    static constexpr std::string_view record_name = "PersonIdentity";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("id", &PersonIdentity::id), defaulted("name", &PersonIdentity::name),
            defaulted("status", &PersonIdentity::status), defaulted("entity_kind", &PersonIdentity::entity_kind),
            defaulted("origin", &PersonIdentity::origin)};
    }
};

// Holds the bond, momentum, recent_at, interaction_count and history_state values that
// DirectoryCard carries at its own level; here they sit under "projection".
struct Projection {
    std::string bond {};
    std::string momentum {};
    std::optional<std::string> recent_at {};
    std::uint64_t interaction_count = 0;
    std::string history_state {};

    bool operator==(const Projection&) const = default;
    static constexpr std::string_view record_name = "Projection";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("bond", &Projection::bond), defaulted("momentum", &Projection::momentum),
            optional("recent_at", &Projection::recent_at),
            defaulted("interaction_count", &Projection::interaction_count),
            defaulted("history_state", &Projection::history_state)};
    }
};

// Only id is defaulted, and the other six members are optional, so a fact can arrive with nothing
// but an id and still decode.
struct Fact {
    std::int64_t id = 0;
    std::optional<std::string> property_key {};
    std::optional<std::string> value {};
    std::optional<std::string> value_kind {};
    std::optional<std::string> valid_from {};
    std::optional<std::string> valid_to {};
    // Stored as a double with no range check in this file.
    std::optional<double> confidence {};

    bool operator==(const Fact&) const = default;
    static constexpr std::string_view record_name = "Fact";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("id", &Fact::id), optional("property_key", &Fact::property_key),
            optional("value", &Fact::value), optional("value_kind", &Fact::value_kind),
            optional("valid_from", &Fact::valid_from), optional("valid_to", &Fact::valid_to),
            optional("confidence", &Fact::confidence)};
    }
};

// started_at is optional, while support_evidence_id falls back to 0 when missing.
struct Block {
    std::int64_t id = 0;
    std::string kind {};
    std::optional<std::string> started_at {};
    std::int64_t support_evidence_id = 0;

    bool operator==(const Block&) const = default;
    static constexpr std::string_view record_name = "Block";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("id", &Block::id), defaulted("kind", &Block::kind),
            optional("started_at", &Block::started_at), defaulted("support_evidence_id", &Block::support_evidence_id)};
    }
};

// Always an object: its unknown members feed the identity summary.
struct PersonCard {
    // person and projection are nested objects under their own keys, each falling back to a
    // default-built struct when missing.
    PersonIdentity person {};
    Projection projection {};
    std::vector<Fact> facts {};
    // A std::map keeps its keys sorted and holds one value per key, so a repeated key in the
    // answer can keep only one of its values here.
    std::map<std::string, std::string> labels {};
    core::record::ElementCount edges {};
    std::vector<Block> blocks {};
    Exchange exchange {};
    // Flattened like DirectoryCard::identity, so the summary's keys are read from the card object
    // itself.
    IdentitySummary identity {};

    bool operator==(const PersonCard&) const = default;
    static constexpr std::string_view record_name = "PersonCard";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("person", &PersonCard::person), defaulted("projection", &PersonCard::projection),
            defaulted("facts", &PersonCard::facts), defaulted("labels", &PersonCard::labels),
            defaulted("edges", &PersonCard::edges), defaulted("blocks", &PersonCard::blocks),
            defaulted("exchange", &PersonCard::exchange), flatten(&PersonCard::identity)};
    }
};

// Person rhythm -----------------------------------------------------------

struct Coverage {
    // One entry of RhythmWindow::coverage: a source string and its covered_days count.
    std::string source {};
    std::uint64_t covered_days = 0;

    bool operator==(const Coverage&) const = default;
    static constexpr std::string_view record_name = "Coverage";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("source", &Coverage::source), defaulted("covered_days", &Coverage::covered_days)};
    }
};

// Has the same two string members as Window but is its own record type, used only as
// PersonLatency::span.
struct LatencySpan {
    std::string start {};
    std::string end {};

    bool operator==(const LatencySpan&) const = default;
    static constexpr std::string_view record_name = "LatencySpan";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("start", &LatencySpan::start), defaulted("end", &LatencySpan::end)};
    }
};

// Follows PatternsLatency's rule of optional medians and defaulted counts, but has no people
// counts and adds a span.
struct PersonLatency {
    std::optional<std::int64_t> me_p50_minutes {};
    std::uint64_t me_n = 0;
    std::optional<std::int64_t> them_p50_minutes {};
    std::uint64_t them_n = 0;
    // Defaulted, so a latency object without a span gets empty start and end strings.
    LatencySpan span {};

    bool operator==(const PersonLatency&) const = default;
    static constexpr std::string_view record_name = "Latency";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {optional("me_p50_minutes", &PersonLatency::me_p50_minutes),
            defaulted("me_n", &PersonLatency::me_n), optional("them_p50_minutes", &PersonLatency::them_p50_minutes),
            defaulted("them_n", &PersonLatency::them_n), defaulted("span", &PersonLatency::span)};
    }
};

// One entry of RhythmWindow::channel_mix: a source string with its days and messages counts.
struct ChannelMix {
    std::string source {};
    std::uint64_t days = 0;
    std::uint64_t messages = 0;

    bool operator==(const ChannelMix&) const = default;
    static constexpr std::string_view record_name = "ChannelMix";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("source", &ChannelMix::source), defaulted("days", &ChannelMix::days),
            defaulted("messages", &ChannelMix::messages)};
    }
};

// The decoded answer of get_person_rhythm; only latency is optional, and every other member falls
// back to a default-built struct or an empty vector.
struct RhythmWindow {
    Window window {};
    std::vector<Coverage> coverage {};
    Reciprocity reciprocity {};
    Initiation initiation {};
    std::optional<PersonLatency> latency {};
    std::vector<WeekPoint> rhythm {};
    std::vector<ChannelMix> channel_mix {};

    bool operator==(const RhythmWindow&) const = default;
    static constexpr std::string_view record_name = "RhythmWindow";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("window", &RhythmWindow::window), defaulted("coverage", &RhythmWindow::coverage),
            defaulted("reciprocity", &RhythmWindow::reciprocity), defaulted("initiation", &RhythmWindow::initiation),
            optional("latency", &RhythmWindow::latency), defaulted("rhythm", &RhythmWindow::rhythm),
            defaulted("channel_mix", &RhythmWindow::channel_mix)};
    }
};

} // namespace quendry::page::people
