// The findings section, "What’s been forming": a count or a sentence, one
// expandable row per finding with its evidence and an "Ask why" button, the
// connections still gathering evidence, and "Try again" when nothing is held.
#pragma once

#include "core/gobj.hpp"
#include "page/understory/findings_view.hpp"

#include <adwaita.h>

namespace quendry::window::understory {

using core::gobj::Ref;

inline constexpr std::string_view REFRESH_TWIN = "win.refresh-twin";

struct FindingsSection {
    Ref<GtkBox> root;
    Ref<GtkLabel> status;
    Ref<GtkLabel> detail;
    Ref<GtkBox> rows;
    Ref<GtkButton> retry;
};

FindingsSection build_findings_section();
void render_findings(const FindingsSection& section, const page::understory::FindingsSectionView& view);

// A "Try again" button that refreshes the whole page; hidden at first.
GtkButton* retry_button();

} // namespace quendry::window::understory
