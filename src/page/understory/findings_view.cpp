/*
 * Builds the findings section's view. compose_findings sets status, detail, retry and placeholder
 * count from the view's kind. For the Findings kind, and for Failed when a held response exists,
 * list_held appends one row per held finding and a group for the connections still gathering
 * evidence. compose_finding turns a finding into an expandable row whose subtitle and detail lines
 * depend on which optional texts the finding has.
 */
#include "page/understory/findings_view.hpp"

#include "page/understory/texts.hpp"

#include <format>

namespace quendry::page::understory {

namespace {

constexpr std::string_view UNREADABLE = "The evidence could not be read.";

// There is no group when nothing is gathering. The subtitle counts the entries, singular only for
// exactly one.
std::optional<GatheringGroup> compose_gathering(const std::vector<Gathering>& gathering)
{
    if (gathering.empty()) return std::nullopt;
    GatheringGroup group;
    group.subtitle = gathering.size() == 1
        ? std::string("1 more connection is still gathering evidence")
        : std::format("{} more connections are still gathering evidence", gathering.size());
    for (const auto& entry : gathering)
        group.rows.push_back({entry.title, entry.detail});
    return group;
}

void list_held(FindingsSectionView& section, const FindingsResponse& held)
{
    for (const auto& finding : held.findings)
        section.findings.push_back(compose_finding(finding));
    section.gathering = compose_gathering(held.gathering);
}

} // namespace

std::string findings_count_text(std::size_t n)
{
    return n == 1 ? std::string("1 finding") : std::format("{} findings", n);
}

FindingRow compose_finding(const Finding& finding)
{
    FindingRow row;
    row.title = finding.headline;
    // A comparison, when present, becomes the subtitle and the summary moves to a detail row.
    // Without a comparison the summary is the subtitle and gets no row of its own.
    row.subtitle = finding.comparison ? finding.comparison : finding.summary;
    if (finding.eyebrow) row.rows.push_back({*finding.eyebrow});
    if (finding.comparison && finding.summary) row.rows.push_back({*finding.summary});
    for (const auto& evidence : finding.evidence)
        row.rows.push_back({evidence.label, evidence.value});
    if (!finding.sources.empty()) row.rows.push_back({"Sources", join_texts(finding.sources, ", ")});
    row.question = finding_question(finding.headline);
    row.ask_label = "Ask why: " + finding.headline;
    return row;
}

FindingsSectionView compose_findings(const FindingsView& view)
{
    FindingsSectionView section;
    switch (view.kind) {
    case FindingsViewKind::NotLoaded:
        section.status = "Reading the findings…";
        section.placeholders = 2;
        break;
    case FindingsViewKind::Findings:
        // The Findings kind relies on held being set and dereferences it without a check.
        section.status = findings_count_text(view.held->findings.size());
        list_held(section, *view.held);
        break;
    case FindingsViewKind::Nothing:
        section.status = "Nothing stands out yet.";
        section.detail = "Findings appear here when their evidence holds up.";
        break;
    case FindingsViewKind::Failed:
        // A failure with held findings or gathering entries keeps that list under its count, shows
        // the unreadable sentence as detail and offers no retry. With no held response, or an
        // empty one, only the unreadable status shows, together with Try again.
        if (view.held && (!view.held->findings.empty() || !view.held->gathering.empty())) {
            section.status = findings_count_text(view.held->findings.size());
            section.detail = std::string(UNREADABLE);
        } else {
            section.status = UNREADABLE;
            section.retry = true;
        }
        if (view.held) list_held(section, *view.held);
        break;
    }
    return section;
}

} // namespace quendry::page::understory
