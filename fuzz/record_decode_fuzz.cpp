// Feeds arbitrary bytes to the strict record decoder, the parsed-value path
// and the duplicate-tracking document parser. What decodes must encode and
// decode again to the same bytes.
#include "core/json/document.hpp"
#include "core/record/codec.hpp"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace rec = quendry::core::record;

enum class Choice { Granted, Declined };
constexpr auto enum_texts(Choice)
{
    return std::array {std::pair {Choice::Granted, std::string_view("granted")},
        std::pair {Choice::Declined, std::string_view("declined")}};
}

struct Entry {
    std::string provider {};
    std::uint64_t link_count {};

    static constexpr std::string_view record_name = "Entry";
    static constexpr auto record_fields()
    {
        return std::tuple {
            rec::defaulted("provider", &Entry::provider), rec::defaulted("link_count", &Entry::link_count)};
    }
};

struct Summary {
    std::uint64_t identity_count {};
    std::vector<Entry> source_context {};

    static constexpr std::string_view record_name = "Summary";
    static constexpr auto record_fields()
    {
        return std::tuple {rec::defaulted("identity_count", &Summary::identity_count),
            rec::defaulted("source_context", &Summary::source_context)};
    }
};

struct Card {
    std::string id {};
    Summary summary {};

    static constexpr std::string_view record_name = "Card";
    static constexpr auto record_fields()
    {
        return std::tuple {rec::required("id", &Card::id), rec::flatten(&Card::summary)};
    }
};

struct Everything {
    std::string text {};
    bool flag {};
    std::int32_t small {};
    std::uint64_t big {};
    double ratio {};
    std::optional<std::string> maybe {};
    std::optional<Choice> choice {};
    std::vector<Entry> entries {};
    std::map<std::string, std::vector<std::int64_t>> series {};
    std::optional<Card> card {};
    nlohmann::json extra {};
    rec::ElementCount edges {};

    static constexpr std::string_view record_name = "Everything";
    static constexpr auto record_fields()
    {
        return std::tuple {rec::required("text", &Everything::text), rec::defaulted("flag", &Everything::flag),
            rec::defaulted("small", &Everything::small), rec::defaulted("big", &Everything::big),
            rec::defaulted("ratio", &Everything::ratio), rec::optional_no_default("maybe", &Everything::maybe),
            rec::optional("choice", &Everything::choice), rec::defaulted("entries", &Everything::entries),
            rec::defaulted("series", &Everything::series), rec::optional("card", &Everything::card),
            rec::defaulted("extra", &Everything::extra), rec::defaulted("edges", &Everything::edges)};
    }
};

template <typename T> void round_trip(std::string_view input)
{
    auto decoded = rec::decode<T>(input);
    if (decoded) {
        auto compact = rec::encode_compact(*decoded);
        auto again = rec::decode<T>(compact);
        if (!again || rec::encode_compact(*again) != compact) std::abort();
        auto pretty = rec::decode<T>(rec::encode_pretty(*decoded));
        if (!pretty || rec::encode_compact(*pretty) != compact) std::abort();
    } else {
        (void)decoded.error().message();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    round_trip<Everything>(input);
    round_trip<Card>(input);
    round_trip<std::map<std::string, bool>>(input);
    if (auto doc = quendry::core::json::parse_document(input)) {
        (void)rec::decode_value<Everything>(doc->value);
        (void)rec::decode_value<Card>(doc->value);
    }
    return 0;
}
