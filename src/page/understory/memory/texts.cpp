/*
 * Turns the memory search and evidence states into the strings and visibility flags the widgets
 * write, with no window involved. search_texts takes a RecallView and picks one fixed status per
 * kind, building a row per hit whose subtitle is learned_date's rendering. evidence_texts does the
 * same for an EvidenceState and also names the stack child to show. learned_date accepts only a
 * strict YYYY-MM-DD form and otherwise passes the text through unchanged.
 */
#include "page/understory/memory/texts.hpp"

#include "page/common/month.hpp"

#include <array>
#include <charconv>
#include <chrono>
#include <format>

namespace quendry::page::understory::memory {

namespace {

constexpr std::string_view IDLE_STATUS
    = "Searches what quendry currently remembers. Messages and email aren't searched from this computer.";
constexpr std::string_view SEARCHING_STATUS = "Searching…";
constexpr std::string_view NO_MATCHES_STATUS = "No matches in the searched records. Try a different clue.";
constexpr std::string_view TOO_MANY_STATUS = "Too many searches. Wait a moment and try again.";
constexpr std::string_view FAILED_STATUS = "Couldn't search your memories. Try again.";
constexpr std::string_view TRUNCATED_DETAIL = "Showing the first 30 matches. Add more words to narrow it.";

constexpr std::string_view SHORTENED_NOTE = "This memory is shortened for display.";
constexpr std::string_view GONE_MESSAGE = "This memory is no longer available. It may have been replaced or ended.";
constexpr std::string_view FAILED_MESSAGE = "Couldn't open this memory. Try again.";

// The digit loop rejects anything from_chars could still read as a number, such as a leading
// minus. An empty view makes from_chars report an error, so it gives none too.
std::optional<int> read_digits(std::string_view text)
{
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

} // namespace

std::string match_count(std::size_t count)
{
    if (count == 1) return "1 match";
    return std::format("{} matches", count);
}

std::string learned_date(std::string_view learned_at)
{
    // The shape is checked first: "2025-03-04" passes, while "2025-3-4" has 8 characters and is
    // returned as written.
    if (learned_at.size() != 10 || learned_at[4] != '-' || learned_at[7] != '-') return std::string(learned_at);
    auto year = read_digits(learned_at.substr(0, 4));
    auto month = read_digits(learned_at.substr(5, 2));
    auto day = read_digits(learned_at.substr(8, 2));
    if (!year || !month || !day) return std::string(learned_at);
    std::chrono::year_month_day date {std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
        std::chrono::day(static_cast<unsigned>(*day))};
    // ok() rejects impossible dates such as 2025-02-30 or month 00, which are then shown
    // unchanged.
    if (!date.ok()) return std::string(learned_at);
    // The day is printed unpadded and the year padded to four digits, so a stored "0987-01-05"
    // keeps year 0987.
    return std::format("{} {}, {:04}", common::month_name(date.month()), *day, *year);
}

SearchTexts search_texts(const RecallView& view)
{
    SearchTexts texts;
    switch (view.kind) {
    case RecallViewKind::Idle:
        texts.status = IDLE_STATUS;
        break;
    case RecallViewKind::Searching:
        texts.status = SEARCHING_STATUS;
        break;
    case RecallViewKind::Results:
        // The status counts the hits; the truncation detail is added only when the answer was
        // flagged as truncated.
        texts.status = match_count(view.hits.size());
        if (view.results_truncated) texts.detail = std::string(TRUNCATED_DETAIL);
        for (const auto& hit : view.hits)
            texts.rows.push_back({hit.text, learned_date(hit.learned_at)});
        break;
    case RecallViewKind::NoMatches:
        texts.status = NO_MATCHES_STATUS;
        break;
    case RecallViewKind::TooMany:
        texts.status = TOO_MANY_STATUS;
        break;
    case RecallViewKind::Failed:
        texts.status = FAILED_STATUS;
        texts.retry_visible = true;
        break;
    }
    // Set after the switch from the rows actually built, so every kind but Results labels the list
    // "0 matches".
    texts.list_label = match_count(texts.rows.size());
    return texts;
}

std::optional<std::string> choose_notice(const RecallState& state, bool page_stale)
{
    // Only a Network error in the held search outcome shows the offline banner, and it takes
    // precedence over the page's stale notice.
    if (state.result && !*state.result && state.result->error().kind == api::PageClientError::Kind::Network) {
        return std::string(OFFLINE_NOTICE);
    }
    if (page_stale) return std::string(STALE_PAGE_NOTICE);
    return std::nullopt;
}

EvidenceTexts evidence_texts(const EvidenceState& state)
{
    EvidenceTexts texts;
    switch (state.status) {
    case EvidenceStatus::Idle:
    case EvidenceStatus::Loading:
        texts.child = EVIDENCE_OPENING;
        break;
    case EvidenceStatus::Loaded: {
        texts.child = EVIDENCE_LOADED;
        // If Loaded is ever held without a memory, a default-constructed evidence is used in its
        // place.
        MemoryEvidence memory = state.memory.value_or(MemoryEvidence {});
        texts.learned = std::format("Learned on {}.", learned_date(memory.learned_at));
        texts.text = memory.text;
        // The note text is always filled in; only note_visible follows the truncated flag.
        texts.note = SHORTENED_NOTE;
        texts.note_visible = memory.truncated;
        break;
    }
    case EvidenceStatus::Gone:
        texts.child = EVIDENCE_MESSAGE;
        texts.message = GONE_MESSAGE;
        break;
    case EvidenceStatus::Failed:
        texts.child = EVIDENCE_MESSAGE;
        texts.message = FAILED_MESSAGE;
        texts.retry_visible = true;
        break;
    }
    return texts;
}

} // namespace quendry::page::understory::memory
