// What the ranked and named lists show for each of their view states: the
// kind of rows, the one sentence row, the banner and the side labels.
#pragma once

#include "page/places/records.hpp"
#include "page/places/state.hpp"
#include "page/places/texts.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendry::page::places {

inline constexpr std::string_view NOTHING_RECORDED = "Nothing recorded in the last ninety days.";
inline constexpr std::string_view NONE_NAMED = "You haven't named any places yet.";
inline constexpr std::string_view TRUNCATED_NOTE
    = "More than 50,000 fixes in this window; this reads the most recent 50,000.";
inline constexpr std::string_view ORDERING_TEXT = "Most visited first; time here breaks a tie.";
inline constexpr std::size_t RANKED_PLACEHOLDERS = 6;
inline constexpr std::size_t NAMED_PLACEHOLDERS = 4;

enum class ListFill : std::uint8_t {
    // Rows with empty titles while nothing is known yet.
    Placeholders,
    Nothing,
    // One row holding `message`.
    Message,
    Places,
};

enum class SideLabels : std::uint8_t { Empty, Keep, FromSection };

struct RankedLayout {
    ListFill fill = ListFill::Nothing;
    std::string message {};
    // The truncation note goes before the place rows.
    bool truncated_note = false;
    bool no_tracking = false;
    std::optional<std::string> banner {};
    SideLabels side = SideLabels::Empty;
    bool operator==(const RankedLayout&) const = default;
};

struct NamedLayout {
    ListFill fill = ListFill::Nothing;
    std::string message {};
    std::optional<std::string> banner {};
    bool operator==(const NamedLayout&) const = default;
};

RankedLayout ranked_layout(RankedState state, const std::optional<RankedSection>& section);
NamedLayout named_layout(NamedState state, const std::optional<std::vector<NamedPlace>>& places);

// The three counts on three lines, as the side column shows them.
std::string naming_counts_text(const NamingCounts& counts);

} // namespace quendry::page::places
