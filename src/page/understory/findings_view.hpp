// What the findings section ("What’s been forming") shows for a findings
// view: the status and detail sentences, the "Try again" button, and one
// expandable row per finding with its evidence and its "Ask why" question.
#pragma once

#include "page/common/prompt.hpp"
#include "page/understory/state.hpp"
#include "page/understory/twin_view.hpp"

#include <optional>
#include <string>
#include <vector>

namespace quendry::page::understory {

struct FindingRow {
    std::string title;
    std::optional<std::string> subtitle {};
    std::vector<RowText> rows {};
    // None when the question would be too long to ask.
    std::optional<common::Prompt> question {};
    std::string ask_label {};
};

struct GatheringGroup {
    std::string subtitle;
    std::vector<RowText> rows {};
};

struct FindingsSectionView {
    std::string status;
    std::optional<std::string> detail {};
    bool retry = false;
    std::size_t placeholders = 0;
    std::vector<FindingRow> findings {};
    std::optional<GatheringGroup> gathering {};
};

// "1 finding" or "{n} findings".
std::string findings_count_text(std::size_t n);
FindingRow compose_finding(const Finding& finding);
FindingsSectionView compose_findings(const FindingsView& view);

} // namespace quendry::page::understory
