// Small records shaped like the program's own, for the codec's tests.
#pragma once

#include "core/record/codec.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quendry::test::records {

namespace rec = quendry::core::record;

struct ChatTurn {
    std::string id {};
    std::string status {};
    std::string reply {};
    std::string error {};

    static constexpr std::string_view record_name = "ChatTurn";
    static constexpr auto record_fields()
    {
        return std::tuple {rec::required("id", &ChatTurn::id), rec::required("status", &ChatTurn::status),
            rec::defaulted("reply", &ChatTurn::reply), rec::defaulted("error", &ChatTurn::error)};
    }
};

enum class AiChoice { Granted, Declined };
constexpr auto enum_texts(AiChoice)
{
    return std::array {std::pair {AiChoice::Granted, std::string_view("granted")},
        std::pair {AiChoice::Declined, std::string_view("declined")}};
}

struct Place {
    std::string label {};
    std::optional<std::string> recorded_on {};

    static constexpr std::string_view record_name = "Place";
    static constexpr auto record_fields()
    {
        return std::tuple {rec::required("label", &Place::label), rec::optional("recorded_on", &Place::recorded_on)};
    }
};

struct TodayResponse {
    std::optional<Place> place {};
    std::vector<std::string> unavailable {};

    static constexpr std::string_view record_name = "TodayResponse";
    static constexpr auto record_fields()
    {
        return std::tuple {
            rec::optional("place", &TodayResponse::place), rec::defaulted("unavailable", &TodayResponse::unavailable)};
    }
};

struct Counts {
    std::uint64_t bytes = 0;
    std::int32_t small = 0;
    double ratio = 0;
    std::optional<std::uint64_t> rows {};

    static constexpr std::string_view record_name = "Counts";
    static constexpr auto record_fields()
    {
        return std::tuple {rec::defaulted("bytes", &Counts::bytes), rec::defaulted("small", &Counts::small),
            rec::defaulted("ratio", &Counts::ratio), rec::optional("rows", &Counts::rows)};
    }
};

struct ProfileOut {
    std::string name {};
    std::optional<std::string> handle {};
    std::optional<AiChoice> ai_processing {};

    static constexpr std::string_view record_name = "ProfileOut";
    static constexpr auto record_fields()
    {
        return std::tuple {rec::required("name", &ProfileOut::name),
            rec::optional_no_default("handle", &ProfileOut::handle),
            rec::optional("ai_processing", &ProfileOut::ai_processing)};
    }
};

struct SourceContextEntry {
    std::string provider {};
    std::uint64_t link_count = 0;

    static constexpr std::string_view record_name = "SourceContextEntry";
    static constexpr auto record_fields()
    {
        return std::tuple {rec::defaulted("provider", &SourceContextEntry::provider),
            rec::defaulted("link_count", &SourceContextEntry::link_count)};
    }
};

struct IdentitySummary {
    std::uint64_t identity_count = 0;
    std::uint64_t source_count = 0;
    std::vector<SourceContextEntry> source_context {};

    static constexpr std::string_view record_name = "IdentitySummary";
    static constexpr auto record_fields()
    {
        return std::tuple {rec::defaulted("identity_count", &IdentitySummary::identity_count),
            rec::defaulted("source_count", &IdentitySummary::source_count),
            rec::defaulted("source_context", &IdentitySummary::source_context)};
    }
};

struct DirectoryCard {
    std::string id {};
    std::string name {};
    IdentitySummary summary {};

    static constexpr std::string_view record_name = "DirectoryCard";
    static constexpr auto record_fields()
    {
        return std::tuple {rec::defaulted("id", &DirectoryCard::id), rec::defaulted("name", &DirectoryCard::name),
            rec::flatten(&DirectoryCard::summary)};
    }
};

struct Dataset {
    std::string name {};
    std::string file {};
    std::optional<std::uint64_t> rows {};
    std::uint64_t bytes = 0;
    std::string synced_at {};

    static constexpr std::string_view record_name = "Dataset";
    static constexpr auto record_fields()
    {
        return std::tuple {rec::required("name", &Dataset::name), rec::required("file", &Dataset::file),
            rec::optional("rows", &Dataset::rows), rec::required("bytes", &Dataset::bytes),
            rec::required("syncedAt", &Dataset::synced_at)};
    }
};

struct Manifest {
    std::uint64_t schema_version = 0;
    std::string name_space {};
    std::vector<Dataset> datasets {};

    static constexpr std::string_view record_name = "Manifest";
    static constexpr auto record_fields()
    {
        return std::tuple {rec::required("schemaVersion", &Manifest::schema_version),
            rec::required("namespace", &Manifest::name_space), rec::required("datasets", &Manifest::datasets)};
    }
};

struct Bag {
    std::map<std::string, std::string> canvases {};
    std::vector<std::int64_t> numbers {};
    nlohmann::json extra {};
    std::optional<Place> place {};

    static constexpr std::string_view record_name = "Bag";
    static constexpr auto record_fields()
    {
        return std::tuple {rec::defaulted("canvases", &Bag::canvases), rec::defaulted("numbers", &Bag::numbers),
            rec::defaulted("extra", &Bag::extra), rec::optional("place", &Bag::place)};
    }
};

struct Graph {
    rec::ElementCount edges {};
    std::string name {};

    static constexpr std::string_view record_name = "Graph";
    static constexpr auto record_fields()
    {
        return std::tuple {rec::defaulted("edges", &Graph::edges), rec::defaulted("name", &Graph::name)};
    }
};

struct DirectoryRequest {
    std::optional<std::string> display_name_prefix {};
    std::vector<std::string> exchange {};
    std::string sort {};
    std::uint32_t limit = 0;
    std::optional<std::string> cursor {};
    bool include_totals = false;

    static constexpr std::string_view record_name = "DirectoryRequest";
    static constexpr auto record_fields()
    {
        using rec::Omit;
        return std::tuple {rec::optional("display_name_prefix", &DirectoryRequest::display_name_prefix, Omit::WhenNone),
            rec::defaulted("exchange", &DirectoryRequest::exchange, Omit::WhenEmpty),
            rec::required("sort", &DirectoryRequest::sort), rec::required("limit", &DirectoryRequest::limit),
            rec::optional("cursor", &DirectoryRequest::cursor, Omit::WhenNone),
            rec::required("include_totals", &DirectoryRequest::include_totals)};
    }
};

struct AiProcessingRequest {
    AiChoice choice = AiChoice::Granted;

    static constexpr std::string_view record_name = "AiProcessingRequest";
    static constexpr auto record_fields() { return std::tuple {rec::required("choice", &AiProcessingRequest::choice)}; }
};

} // namespace quendry::test::records
