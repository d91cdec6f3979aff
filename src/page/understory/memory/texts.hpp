// What the memory search and the "Saved memory" page say in each state:
// plain data the widgets write, composed without a window.
#pragma once

#include "page/understory/memory/state.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendry::page::understory::memory {

inline constexpr std::string_view OFFLINE_NOTICE = "You're offline. Search will work again when you reconnect.";
inline constexpr std::string_view STALE_PAGE_NOTICE = "Could not refresh. Showing your last update.";

// "1 match", else "{n} matches".
std::string match_count(std::size_t count);
// A plain calendar date reads "March 4, 2025"; any other text is shown as
// the server wrote it.
std::string learned_date(std::string_view learned_at);

struct HitRow {
    std::string title;
    std::string subtitle;
    bool operator==(const HitRow&) const = default;
};

struct SearchTexts {
    std::string status;
    // Shown only when present.
    std::optional<std::string> detail;
    bool retry_visible = false;
    std::vector<HitRow> rows;
    // The list's accessible label: the number of rows shown.
    std::string list_label;
};

SearchTexts search_texts(const RecallView& view);

// The banner over the memory tab, chosen at each draw of the search: the
// offline notice for a transport failure, else the page's own stale notice.
std::optional<std::string> choose_notice(const RecallState& state, bool page_stale);

// The named children of the evidence page's stack.
inline constexpr std::string_view EVIDENCE_OPENING = "opening";
inline constexpr std::string_view EVIDENCE_LOADED = "loaded";
inline constexpr std::string_view EVIDENCE_MESSAGE = "message";

struct EvidenceTexts {
    std::string_view child;
    std::string learned;
    std::string text;
    std::string note;
    bool note_visible = false;
    std::string message;
    bool retry_visible = false;
};

// Every label's text for a state other than Idle, so nothing of an earlier
// memory outlives a new draw.
EvidenceTexts evidence_texts(const EvidenceState& state);

} // namespace quendry::page::understory::memory
