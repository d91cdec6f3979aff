// The records of the Money page's five answers: the overview, the accounts
// list, one account's sheet, a month's spending and the recurring streams.
// Every member may be missing and then takes its empty value; amounts stay
// decimal text from end to end.
#pragma once

#include "core/record/codec.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace quendry::page::money {

// One element of a JSON array of booleans (a vector<bool> has no element
// the decoder could point at).
struct DayFlag {
    // Wrapped in a struct so that the Codec specialisation below has an addressable member to
    // decode into; a default-constructed element holds false.
    bool value = false;
    bool operator==(const DayFlag&) const = default;
};

} // namespace quendry::page::money

namespace quendry::core::record {

// Every hook forwards to Codec<bool> on the wrapped value, so a DayFlag reads and writes exactly
// as a bare JSON boolean.
template <> struct Codec<page::money::DayFlag> {
    static bool scalar(void* target, detail::Event& event, detail::Decoder& dec)
    {
        // The untyped target is cast to DayFlag and narrowed to its bool member before Codec<bool>
        // receives it.
        return Codec<bool>::scalar(&static_cast<page::money::DayFlag*>(target)->value, event, dec);
    }
    static bool begin(void* target, bool object, detail::Decoder& dec)
    {
        // Unlike scalar, the target is passed through uncast; for this one-member standard-layout
        // struct, the DayFlag's address and its value member's address are the same.
        return Codec<bool>::begin(target, object, dec);
    }
    static bool from_value(page::money::DayFlag& out, const nlohmann::json& value, const detail::ValueCtx& ctx)
    {
        // The whole-value path fills out.value from the JSON value, passing the caller's context
        // unchanged.
        return Codec<bool>::from_value(out.value, value, ctx);
    }
    // Writes the plain boolean, so an encoded vector<DayFlag> is an array of booleans, not of
    // objects.
    static void write(page::money::DayFlag value, json::Writer& out) { Codec<bool>::write(value.value, out); }
};

} // namespace quendry::core::record

namespace quendry::page::money {

// overview_content_state treats both counts at zero as nothing linked, and linked_summary prints
// both with counted's plural rule.
struct Linked {
    std::uint64_t banks = 0;
    std::uint64_t wallets = 0;

    static constexpr std::string_view record_name = "Linked";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("banks", &Linked::banks), defaulted("wallets", &Linked::wallets)};
    }
};

// key is matched against the institution_key of streams by mark_name; name feeds the avatar text,
// and logo is the base64 text that decode_mark turns into an image.
struct InstitutionMark {
    std::string key {};
    std::string name {};
    // An empty logo is refused by decode_mark, so a mark without one maps to none in MarksMap.
    std::string logo {};

    static constexpr std::string_view record_name = "InstitutionMark";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("key", &InstitutionMark::key), defaulted("name", &InstitutionMark::name),
            defaulted("logo", &InstitutionMark::logo)};
    }
};

// The same key, side and total_usd shape that Group carries, without its accounts.
struct Band {
    std::string key {};
    std::string side {};
    std::string total_usd {};

    static constexpr std::string_view record_name = "Band";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {
            defaulted("key", &Band::key), defaulted("side", &Band::side), defaulted("total_usd", &Band::total_usd)};
    }
};

// Three separate arrays, each decoded from its own key, so their lengths are whatever the answer
// sends.
struct BalanceSeries {
    std::vector<std::string> days {};
    std::vector<std::string> net {};
    std::vector<DayFlag> complete {};

    static constexpr std::string_view record_name = "BalanceSeries";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("days", &BalanceSeries::days), defaulted("net", &BalanceSeries::net),
            defaulted("complete", &BalanceSeries::complete)};
    }
};

struct RankedRow {
    std::string key {};
    std::string total_usd {};
    // share is the one floating-point value among the text amounts; leading_category_prompt reads
    // only key, from the first row of SpendBrief::top.
    double share = 0;
    std::uint64_t count = 0;

    static constexpr std::string_view record_name = "RankedRow";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("key", &RankedRow::key), defaulted("total_usd", &RankedRow::total_usd),
            defaulted("share", &RankedRow::share), defaulted("count", &RankedRow::count)};
    }
};

// Optional in Overview, so an absent brief differs from an empty one; the category question needs
// the brief present, top non-empty, and a month such as "2026-3" or "2026-03" that month_text
// reads.
struct SpendBrief {
    std::string month {};
    std::uint64_t through_day = 0;
    std::string spent {};
    std::string received {};
    std::string net {};
    std::string previous_spent {};
    std::vector<std::string> days {};
    std::vector<std::string> cumulative {};
    std::vector<std::string> compare {};
    std::vector<RankedRow> top {};

    static constexpr std::string_view record_name = "SpendBrief";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("month", &SpendBrief::month), defaulted("through_day", &SpendBrief::through_day),
            defaulted("spent", &SpendBrief::spent), defaulted("received", &SpendBrief::received),
            defaulted("net", &SpendBrief::net), defaulted("previous_spent", &SpendBrief::previous_spent),
            defaulted("days", &SpendBrief::days), defaulted("cumulative", &SpendBrief::cumulative),
            defaulted("compare", &SpendBrief::compare), defaulted("top", &SpendBrief::top)};
    }
};

// net_worth_text lists only currency from each uncombined pot, joined with ", "; net is not shown
// there.
struct Pot {
    std::string currency {};
    std::string net {};

    static constexpr std::string_view record_name = "Pot";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("currency", &Pot::currency), defaulted("net", &Pot::net)};
    }
};

// attention_row treats only kind "consent" specially; attention_prompt reads only label, from the
// first notice.
struct AttentionNotice {
    std::string provider {};
    std::string label {};
    std::string kind {};
    // optional rather than defaulted, so a missing date stays distinct from an empty string;
    // without it a consent row is the label alone.
    std::optional<std::string> on {};

    static constexpr std::string_view record_name = "AttentionNotice";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("provider", &AttentionNotice::provider),
            defaulted("label", &AttentionNotice::label), defaulted("kind", &AttentionNotice::kind),
            optional("on", &AttentionNotice::on)};
    }
};

// The same shape fills Overview::expected and Recurring's months, undated and stopped lists.
struct Stream {
    std::string id {};
    std::string description {};
    std::string merchant {};
    std::string category {};
    std::string direction {};
    std::string frequency {};
    std::string status {};
    std::string average_amount {};
    // parse_day reads this as year-month-day with dashes; a malformed value makes the stream
    // undated for EarliestDated, yet expected_row still shows it as raw text.
    std::string expected_on {};
    bool is_active = false;
    std::string account {};
    // Looked up against InstitutionMark::key for the avatar name, with institution and then
    // merchant as fallbacks.
    std::string institution_key {};
    std::string institution {};
    std::string currency {};

    static constexpr std::string_view record_name = "Stream";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("id", &Stream::id), defaulted("description", &Stream::description),
            defaulted("merchant", &Stream::merchant), defaulted("category", &Stream::category),
            defaulted("direction", &Stream::direction), defaulted("frequency", &Stream::frequency),
            defaulted("status", &Stream::status), defaulted("average_amount", &Stream::average_amount),
            defaulted("expected_on", &Stream::expected_on), defaulted("is_active", &Stream::is_active),
            defaulted("account", &Stream::account), defaulted("institution_key", &Stream::institution_key),
            defaulted("institution", &Stream::institution), defaulted("currency", &Stream::currency)};
    }
};

struct Overview {
    // net_worth_row prints "never read" only when this is absent; an empty string present would
    // print "as of " alone.
    std::optional<std::string> as_of {};
    std::string total_usd {};
    // When false, net_worth_text returns "Nothing has been priced yet." without looking at
    // total_usd, currency, unpriced_count or uncombined.
    bool stated = false;
    std::string currency {};
    // Any nonzero count adds a note such as "2 assets could not be priced" to the floor text.
    std::uint64_t unpriced_count = 0;
    Linked linked {};
    std::vector<InstitutionMark> institutions {};
    std::vector<Band> bands {};
    std::string series_range {};
    BalanceSeries series {};
    std::optional<SpendBrief> spend {};
    // Fed both to earliest_expected_stream, for the payment question, and to expected_row, for the
    // rows.
    std::vector<Stream> expected {};
    std::vector<Pot> uncombined {};
    std::optional<std::string> rate_as_of {};
    std::vector<AttentionNotice> attention {};

    static constexpr std::string_view record_name = "Overview";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        // as_of, spend and rate_as_of use optional, so their absence is kept; every other key
        // falls back to the member's initializer.
        return std::tuple {optional("as_of", &Overview::as_of), defaulted("total_usd", &Overview::total_usd),
            defaulted("stated", &Overview::stated), defaulted("currency", &Overview::currency),
            defaulted("unpriced_count", &Overview::unpriced_count), defaulted("linked", &Overview::linked),
            defaulted("institutions", &Overview::institutions), defaulted("bands", &Overview::bands),
            defaulted("series_range", &Overview::series_range), defaulted("series", &Overview::series),
            optional("spend", &Overview::spend), defaulted("expected", &Overview::expected),
            defaulted("uncombined", &Overview::uncombined), optional("rate_as_of", &Overview::rate_as_of),
            defaulted("attention", &Overview::attention)};
    }
};

// Shares Sheet's naming: its amount member is read from the JSON key "signed", and last_synced_at
// is its only optional member.
struct AccountRow {
    std::string key {};
    std::string kind {};
    std::string institution_key {};
    std::string institution {};
    std::string name {};
    std::string mask {};
    std::string type {};
    std::string subtype {};
    std::string band {};
    std::string signed_amount {};
    std::string signed_usd {};
    std::string available {};
    std::string currency {};
    std::string last_read {};
    std::optional<std::string> last_synced_at {};
    bool failing = false;

    static constexpr std::string_view record_name = "AccountRow";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        // "signed" cannot be a C++ member name, so the key string here and the member name differ;
        // renaming either must keep this pairing.
        return std::tuple {defaulted("key", &AccountRow::key), defaulted("kind", &AccountRow::kind),
            defaulted("institution_key", &AccountRow::institution_key),
            defaulted("institution", &AccountRow::institution), defaulted("name", &AccountRow::name),
            defaulted("mask", &AccountRow::mask), defaulted("type", &AccountRow::type),
            defaulted("subtype", &AccountRow::subtype), defaulted("band", &AccountRow::band),
            defaulted("signed", &AccountRow::signed_amount), defaulted("signed_usd", &AccountRow::signed_usd),
            defaulted("available", &AccountRow::available), defaulted("currency", &AccountRow::currency),
            defaulted("last_read", &AccountRow::last_read), optional("last_synced_at", &AccountRow::last_synced_at),
            defaulted("failing", &AccountRow::failing)};
    }
};

// Repeats Band's key, side and total_usd, and adds the accounts that fall under it.
struct Group {
    std::string key {};
    std::string side {};
    std::string total_usd {};
    std::vector<AccountRow> accounts {};

    static constexpr std::string_view record_name = "Group";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("key", &Group::key), defaulted("side", &Group::side),
            defaulted("total_usd", &Group::total_usd), defaulted("accounts", &Group::accounts)};
    }
};

// Carries the same net-worth fields as Overview (as_of, total_usd, stated, currency, linked,
// uncombined, attention), but has groups in place of bands, series and spend.
struct Accounts {
    std::optional<std::string> as_of {};
    std::string total_usd {};
    bool stated = false;
    std::string currency {};
    Linked linked {};
    std::vector<Group> groups {};
    std::vector<InstitutionMark> institutions {};
    std::vector<Pot> uncombined {};
    std::vector<AttentionNotice> attention {};

    static constexpr std::string_view record_name = "Accounts";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {optional("as_of", &Accounts::as_of), defaulted("total_usd", &Accounts::total_usd),
            defaulted("stated", &Accounts::stated), defaulted("currency", &Accounts::currency),
            defaulted("linked", &Accounts::linked), defaulted("groups", &Accounts::groups),
            defaulted("institutions", &Accounts::institutions), defaulted("uncombined", &Accounts::uncombined),
            defaulted("attention", &Accounts::attention)};
    }
};

// Sheet holds this as optional, so an account without flows has none rather than four empty
// strings.
struct Flows {
    std::string month {};
    std::string spent {};
    std::string received {};
    std::string net {};

    static constexpr std::string_view record_name = "Flows";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("month", &Flows::month), defaulted("spent", &Flows::spent),
            defaulted("received", &Flows::received), defaulted("net", &Flows::net)};
    }
};

// quantity and value_usd stay decimal text, like every amount in these records.
struct Holding {
    std::string chain {};
    std::string caip19 {};
    std::string symbol {};
    std::string quantity {};
    std::string value_usd {};

    static constexpr std::string_view record_name = "Holding";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("chain", &Holding::chain), defaulted("caip19", &Holding::caip19),
            defaulted("symbol", &Holding::symbol), defaulted("quantity", &Holding::quantity),
            defaulted("value_usd", &Holding::value_usd)};
    }
};

// Like AccountRow, it reads signed_amount from the key "signed"; holdings and dust are two lists
// of the same Holding shape.
struct Sheet {
    std::string key {};
    std::string kind {};
    std::string institution {};
    std::string name {};
    std::string mask {};
    std::string type {};
    std::string subtype {};
    std::string band {};
    std::string currency {};
    std::string signed_amount {};
    std::string available {};
    std::string last_read {};
    bool failing = false;
    std::vector<std::string> days {};
    std::vector<std::string> history {};
    std::vector<DayFlag> complete {};
    // The only optional member of the sheet, so a missing flows block is told apart from one with
    // empty amounts.
    std::optional<Flows> flows {};
    std::vector<Holding> holdings {};
    std::vector<Holding> dust {};
    std::uint64_t unpriced_count = 0;

    static constexpr std::string_view record_name = "Sheet";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("key", &Sheet::key), defaulted("kind", &Sheet::kind),
            defaulted("institution", &Sheet::institution), defaulted("name", &Sheet::name),
            defaulted("mask", &Sheet::mask), defaulted("type", &Sheet::type), defaulted("subtype", &Sheet::subtype),
            defaulted("band", &Sheet::band), defaulted("currency", &Sheet::currency),
            defaulted("signed", &Sheet::signed_amount), defaulted("available", &Sheet::available),
            defaulted("last_read", &Sheet::last_read), defaulted("failing", &Sheet::failing),
            defaulted("days", &Sheet::days), defaulted("history", &Sheet::history),
            defaulted("complete", &Sheet::complete), optional("flows", &Sheet::flows),
            defaulted("holdings", &Sheet::holdings), defaulted("dust", &Sheet::dust),
            defaulted("unpriced_count", &Sheet::unpriced_count)};
    }
};

// Extends RankedRow's key, total_usd, share and count with low_count and children; those children
// are RankedRow rows, so the nesting stops at one level.
struct Category {
    std::string key {};
    std::string total_usd {};
    double share = 0;
    std::uint64_t count = 0;
    std::uint64_t low_count = 0;
    std::vector<RankedRow> children {};

    static constexpr std::string_view record_name = "Category";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("key", &Category::key), defaulted("total_usd", &Category::total_usd),
            defaulted("share", &Category::share), defaulted("count", &Category::count),
            defaulted("low_count", &Category::low_count), defaulted("children", &Category::children)};
    }
};

// Like RankedRow, but with a separate name beside its key.
struct Merchant {
    std::string key {};
    std::string name {};
    std::string total_usd {};
    double share = 0;
    std::uint64_t count = 0;

    static constexpr std::string_view record_name = "Merchant";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("key", &Merchant::key), defaulted("name", &Merchant::name),
            defaulted("total_usd", &Merchant::total_usd), defaulted("share", &Merchant::share),
            defaulted("count", &Merchant::count)};
    }
};

// Holds its own stated and currency beside the amounts, and uses the Category shape for both
// categories and income.
struct Spending {
    std::string month {};
    std::string from {};
    std::string to {};
    std::uint64_t through_day = 0;
    std::vector<std::string> available {};
    std::string spent {};
    std::string received {};
    std::string net {};
    std::string previous_spent {};
    bool stated = false;
    std::string currency {};
    std::vector<std::string> days {};
    std::vector<std::string> cumulative {};
    std::vector<std::string> compare {};
    std::vector<Category> categories {};
    std::vector<Category> income {};
    std::vector<Merchant> merchants {};
    // The same Pot shape that Overview and Accounts list as uncombined.
    std::vector<Pot> uncombined {};

    static constexpr std::string_view record_name = "Spending";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("month", &Spending::month), defaulted("from", &Spending::from),
            defaulted("to", &Spending::to), defaulted("through_day", &Spending::through_day),
            defaulted("available", &Spending::available), defaulted("spent", &Spending::spent),
            defaulted("received", &Spending::received), defaulted("net", &Spending::net),
            defaulted("previous_spent", &Spending::previous_spent), defaulted("stated", &Spending::stated),
            defaulted("currency", &Spending::currency), defaulted("days", &Spending::days),
            defaulted("cumulative", &Spending::cumulative), defaulted("compare", &Spending::compare),
            defaulted("categories", &Spending::categories), defaulted("income", &Spending::income),
            defaulted("merchants", &Spending::merchants), defaulted("uncombined", &Spending::uncombined)};
    }
};

// expected_out and expected_in are decimal text for the month, with the month's streams kept
// alongside.
struct Month {
    std::string month {};
    std::string expected_out {};
    std::string expected_in {};
    std::vector<Stream> streams {};

    static constexpr std::string_view record_name = "Month";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        return std::tuple {defaulted("month", &Month::month), defaulted("expected_out", &Month::expected_out),
            defaulted("expected_in", &Month::expected_in), defaulted("streams", &Month::streams)};
    }
};

// Streams arrive in three places here: inside each Month, in undated, and in stopped.
struct Recurring {
    std::optional<std::string> as_of {};
    std::string from {};
    std::string to {};
    bool partial = false;
    std::vector<InstitutionMark> institutions {};
    std::vector<Month> months {};
    std::vector<Stream> undated {};
    std::vector<Stream> stopped {};

    static constexpr std::string_view record_name = "Recurring";
    static constexpr auto record_fields()
    {
        using namespace core::record;
        // as_of alone is optional; an absent from or to reads as empty text, and an absent partial
        // reads as false.
        return std::tuple {optional("as_of", &Recurring::as_of), defaulted("from", &Recurring::from),
            defaulted("to", &Recurring::to), defaulted("partial", &Recurring::partial),
            defaulted("institutions", &Recurring::institutions), defaulted("months", &Recurring::months),
            defaulted("undated", &Recurring::undated), defaulted("stopped", &Recurring::stopped)};
    }
};

} // namespace quendry::page::money
