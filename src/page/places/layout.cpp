/*
 * Maps each view state of the ranked and named lists to a layout value: which kind of rows to
 * fill, the one sentence row, the banner and the side labels. ranked_layout and named_layout are
 * plain switches over a state the caller has already classified, plus the held section. In the
 * failure states both functions choose between two layouts. If places are held, they keep the
 * earlier rows under a banner. If not, the notice becomes the only row. naming_counts_text formats
 * the three counters for the side column.
 */
#include "page/places/layout.hpp"

#include <format>

namespace quendry::page::places {

RankedLayout ranked_layout(RankedState state, const std::optional<RankedSection>& section)
{
    // Earlier places count only when the section is held and non-empty. An empty held list falls
    // back to the message row, the same as having no section at all.
    bool has_places = section && !section->places.empty();
    RankedLayout layout;
    switch (state) {
    case RankedState::Idle:
    case RankedState::Loading:
        layout.fill = ListFill::Placeholders;
        break;
    // NoTracking leaves fill at Nothing and keeps whatever side labels were already shown.
    case RankedState::NoTracking:
        layout.no_tracking = true;
        layout.side = SideLabels::Keep;
        break;
    case RankedState::NoPlaces:
        layout.fill = ListFill::Message;
        layout.message = NOTHING_RECORDED;
        layout.side = SideLabels::FromSection;
        break;
    case RankedState::List:
    case RankedState::ListTruncated:
        layout.fill = ListFill::Places;
        layout.truncated_note = state == RankedState::ListTruncated;
        layout.side = SideLabels::FromSection;
        break;
    case RankedState::Unavailable:
    case RankedState::Failed:
        // The banner wording depends on has_places. With held places it adds that the last update
        // is shown.
        layout.banner = unavailable_notice(has_places);
        if (has_places) {
            layout.fill = ListFill::Places;
            // The note follows the held section's own flag, because a failure state no longer
            // tells whether that section was truncated.
            layout.truncated_note = section->truncated;
        } else {
            layout.fill = ListFill::Message;
            layout.message = unavailable_notice(false);
        }
        // A held but empty section still feeds the side labels. They are cleared only when no
        // section is held.
        layout.side = section ? SideLabels::FromSection : SideLabels::Empty;
        break;
    }
    return layout;
}

NamedLayout named_layout(NamedState state, const std::optional<std::vector<NamedPlace>>& places)
{
    bool has_places = places && !places->empty();
    NamedLayout layout;
    switch (state) {
    case NamedState::Idle:
    case NamedState::Loading:
        layout.fill = ListFill::Placeholders;
        break;
    case NamedState::Empty:
        layout.fill = ListFill::Message;
        layout.message = NONE_NAMED;
        break;
    case NamedState::List:
        layout.fill = ListFill::Places;
        break;
    case NamedState::Unavailable:
    case NamedState::Failed:
        layout.banner = unavailable_notice(has_places);
        layout.fill = has_places ? ListFill::Places : ListFill::Message;
        if (!has_places) layout.message = unavailable_notice(false);
        break;
    }
    return layout;
}

std::string naming_counts_text(const NamingCounts& counts)
{
    return std::format(
        "{} you named\n{} named by a source\n{} not named yet", counts.by_person, counts.other_way, counts.not_named);
}

} // namespace quendry::page::places
