/*
 * Checks the display strings that the memory search and evidence panes build from their state. It
 * covers the match-count phrase and the rewrite of a stored date into a long calendar form. It
 * also covers the status, detail, rows and retry flag for each recall view, the notice chosen
 * between offline and a stale page, and the labels written for each evidence status. Most groups
 * run one parameterised body over a table of inputs and expected outputs, so a new case only needs
 * a new table row.
 */
#include "page/understory/memory/texts.hpp"

#include <gtest/gtest.h>

namespace quendry::page::understory::memory {
namespace {

using Kind = api::PageClientError::Kind;

// Only a count of exactly 1 takes the singular. Zero and larger counts, such as 40, use the plural
// form.
TEST(MemoryTexts, MatchCount)
{
    EXPECT_EQ(match_count(0), "0 matches");
    EXPECT_EQ(match_count(1), "1 match");
    EXPECT_EQ(match_count(2), "2 matches");
    EXPECT_EQ(match_count(40), "40 matches");
}

// One row of the date table: the stored text handed to learned_date and the text it must return.
struct DateCase {
    const char* given;
    const char* shown;
};

class LearnedDate : public ::testing::TestWithParam<DateCase> { };

// Only a string that is exactly YYYY-MM-DD and names a real day is rewritten. For example,
// 2024-02-29 becomes February 29, 2024 because 2024 is a leap year, while 2025-02-29 comes back
// unchanged. A time suffix, month 00 or 13, unpadded fields, a trailing space, a leading sign or
// plain words are returned exactly as given.
TEST_P(LearnedDate, OnlyAPlainCalendarDateIsRewritten)
{
    EXPECT_EQ(learned_date(GetParam().given), GetParam().shown);
}

// The 0999 case shows that the rewritten year keeps its leading zero rather than being printed as
// a plain number.
INSTANTIATE_TEST_SUITE_P(Cases, LearnedDate,
    ::testing::Values(DateCase {"2025-03-04", "March 4, 2025"}, DateCase {"2024-12-31", "December 31, 2024"},
        DateCase {"0999-01-10", "January 10, 0999"}, DateCase {"2024-02-29", "February 29, 2024"},
        DateCase {"2025-03-04T10:00:00Z", "2025-03-04T10:00:00Z"}, DateCase {"", ""},
        DateCase {"2025-02-29", "2025-02-29"}, DateCase {"2025-13-01", "2025-13-01"},
        DateCase {"2025-00-10", "2025-00-10"}, DateCase {"2025-3-4", "2025-3-4"}, DateCase {"2025-03-4 ", "2025-03-4 "},
        DateCase {"+025-03-04", "+025-03-04"}, DateCase {"yesterday", "yesterday"}));

// Builds a positional MemoryHit whose first and last fields are fixed to "r" and true; only the
// text and learned date vary between tests.
MemoryHit hit(const char* text, const char* learned_at)
{
    return {"r", learned_at, text, true};
}

// A default-constructed view is the idle state: an explanatory status, no detail, no retry, and an
// empty list that still labels itself 0 matches.
TEST(MemoryTexts, IdleExplainsWhatIsSearched)
{
    auto texts = search_texts({});
    EXPECT_EQ(texts.status,
        "Searches what quendry currently remembers. Messages and email aren't searched from this computer.");
    EXPECT_FALSE(texts.detail);
    EXPECT_FALSE(texts.retry_visible);
    EXPECT_TRUE(texts.rows.empty());
    EXPECT_EQ(texts.list_label, "0 matches");
}

// One non-Results view kind with its expected status sentence and whether the retry control is
// shown.
struct ViewTextCase {
    RecallViewKind kind;
    const char* status;
    bool retry;
};

class SearchTexts_ : public ::testing::TestWithParam<ViewTextCase> { };

TEST_P(SearchTexts_, StatesWithoutRows)
{
    const auto& c = GetParam();
    // A view other than Results never shows rows, even if it carried hits.
    auto texts = search_texts({.kind = c.kind, .hits = {hit("x", "")}, .results_truncated = true});
    EXPECT_EQ(texts.status, c.status);
    EXPECT_FALSE(texts.detail);
    EXPECT_EQ(texts.retry_visible, c.retry);
    EXPECT_TRUE(texts.rows.empty());
    // The list label counts rows shown, not hits carried, so it stays at 0 matches although the
    // view holds one hit.
    EXPECT_EQ(texts.list_label, "0 matches");
}

// Of these four kinds only Failed offers a retry; Searching, NoMatches and TooMany show a status
// alone.
INSTANTIATE_TEST_SUITE_P(Cases, SearchTexts_,
    ::testing::Values(ViewTextCase {RecallViewKind::Searching, "Searching…", false},
        ViewTextCase {RecallViewKind::NoMatches, "No matches in the searched records. Try a different clue.", false},
        ViewTextCase {RecallViewKind::TooMany, "Too many searches. Wait a moment and try again.", false},
        ViewTextCase {RecallViewKind::Failed, "Couldn't search your memories. Try again.", true}));

// Hit text passes into the row unchanged, markup included. The learned date goes through the same
// rewrite as learned_date, so the ISO timestamp in the second hit stays verbatim.
TEST(MemoryTexts, ResultsListEveryHitInOrder)
{
    auto texts = search_texts({.kind = RecallViewKind::Results,
        .hits = {hit("swim <b>Tuesdays</b>", "2025-03-04"), hit("sister", "2025-03-04T10:00:00Z")}});
    EXPECT_EQ(texts.status, "2 matches");
    EXPECT_FALSE(texts.detail);
    ASSERT_EQ(texts.rows.size(), 2u);
    EXPECT_EQ(texts.rows[0], (HitRow {"swim <b>Tuesdays</b>", "March 4, 2025"}));
    EXPECT_EQ(texts.rows[1], (HitRow {"sister", "2025-03-04T10:00:00Z"}));
    EXPECT_EQ(texts.list_label, "2 matches");
}

// The server's truncation flag alone adds the detail sentence. With 40 hits all 40 rows remain
// even though the detail names 30.
TEST(MemoryTexts, TheServersTruncationAddsTheDetailButKeepsEveryRow)
{
    RecallView view {.kind = RecallViewKind::Results, .results_truncated = true};
    for (int i = 0; i < 40; ++i)
        view.hits.push_back(hit("m", "2025-01-01"));
    auto texts = search_texts(view);
    EXPECT_EQ(texts.status, "40 matches");
    EXPECT_EQ(texts.detail, "Showing the first 30 matches. Add more words to narrow it.");
    EXPECT_EQ(texts.rows.size(), 40u);
    EXPECT_EQ(texts.list_label, "40 matches");
    // Shrinking to one hit on the same view checks that the status switches to the singular.
    view.hits.resize(1);
    EXPECT_EQ(search_texts(view).status, "1 match");
}

// One notice case: an optional search outcome (absent when no search has run), whether the page is
// stale, and the notice expected, if any.
struct NoticeCase {
    const char* name;
    std::optional<SearchOutcome> result;
    bool page_stale;
    std::optional<std::string> notice;
};

class Notice : public ::testing::TestWithParam<NoticeCase> { };

// A network error gives the offline notice even when the page is also stale. A 500 API error on a
// fresh page gives no notice, and a successful result on a stale page still gets the stale notice.
TEST_P(Notice, OfflineBeforeStale)
{
    const auto& c = GetParam();
    RecallState state;
    state.result = c.result;
    EXPECT_EQ(choose_notice(state, c.page_stale), c.notice);
}

// Copies of the header's notice constants, shared by the table below and by the sentence check.
const std::string OFFLINE(OFFLINE_NOTICE);
const std::string STALE(STALE_PAGE_NOTICE);

INSTANTIATE_TEST_SUITE_P(Cases, Notice,
    ::testing::Values(NoticeCase {"none", std::nullopt, false, std::nullopt},
        NoticeCase {"stale_page", std::nullopt, true, STALE},
        NoticeCase {"offline", std::unexpected(api::PageClientError::network("refused")), false, OFFLINE},
        NoticeCase {"offline_wins", std::unexpected(api::PageClientError::network("refused")), true, OFFLINE},
        NoticeCase {"other_failure", std::unexpected(api::PageClientError::api(500, "x")), false, std::nullopt},
        NoticeCase {"results_on_stale_page", SearchResponse {}, true, STALE}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MemoryTexts, OfflineAndStaleSentences)
{
    EXPECT_EQ(OFFLINE, "You're offline. Search will work again when you reconnect.");
    EXPECT_EQ(STALE, "Could not refresh. Showing your last update.");
}

// One evidence status with an optional loaded memory and every label evidence_texts should write
// for it. child is compared as a string_view against one of the EVIDENCE_ constants.
struct EvidenceTextCase {
    const char* name;
    EvidenceStatus status;
    std::optional<MemoryEvidence> memory;
    std::string_view child;
    const char* learned;
    const char* text;
    bool note;
    const char* message;
    bool retry;
};

class EvidenceTexts_ : public ::testing::TestWithParam<EvidenceTextCase> { };

// The note text is compared only when the note is visible, so its content in hidden cases is left
// unchecked.
TEST_P(EvidenceTexts_, EveryLabelIsWritten)
{
    const auto& c = GetParam();
    EvidenceState state;
    state.status = c.status;
    state.memory = c.memory;
    auto texts = evidence_texts(state);
    EXPECT_EQ(texts.child, c.child);
    EXPECT_EQ(texts.learned, c.learned);
    EXPECT_EQ(texts.text, c.text);
    EXPECT_EQ(texts.note_visible, c.note);
    if (c.note) {
        EXPECT_EQ(texts.note, "This memory is shortened for display.");
    }
    EXPECT_EQ(texts.message, c.message);
    EXPECT_EQ(texts.retry_visible, c.retry);
}

// Loaded dates pass through the learned_date rewrite inside "Learned on …". A timestamp therefore
// stays raw, and an empty date leaves "Learned on ." with nothing in between. Gone and Failed
// share the message child but differ in wording, and only Failed shows retry.
INSTANTIATE_TEST_SUITE_P(Cases, EvidenceTexts_,
    ::testing::Values(
        EvidenceTextCase {"loading", EvidenceStatus::Loading, std::nullopt, EVIDENCE_OPENING, "", "", false, "", false},
        EvidenceTextCase {"loaded", EvidenceStatus::Loaded, MemoryEvidence {"m", "2025-03-04", "Swims.", false},
            EVIDENCE_LOADED, "Learned on March 4, 2025.", "Swims.", false, "", false},
        EvidenceTextCase {"loaded_shortened", EvidenceStatus::Loaded,
            MemoryEvidence {"m", "2025-03-04T10:00:00Z", "Maya…", true}, EVIDENCE_LOADED,
            "Learned on 2025-03-04T10:00:00Z.", "Maya…", true, "", false},
        EvidenceTextCase {"loaded_without_date", EvidenceStatus::Loaded, MemoryEvidence {"m", "", "Tea.", false},
            EVIDENCE_LOADED, "Learned on .", "Tea.", false, "", false},
        EvidenceTextCase {"gone", EvidenceStatus::Gone, std::nullopt, EVIDENCE_MESSAGE, "", "", false,
            "This memory is no longer available. It may have been replaced or ended.", false},
        EvidenceTextCase {"failed", EvidenceStatus::Failed, std::nullopt, EVIDENCE_MESSAGE, "", "", false,
            "Couldn't open this memory. Try again.", true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quendry::page::understory::memory
