// The memory tab's search area and the "Saved memory" page: built once per
// window, drawn by the memory search controller when a state changed.
#pragma once

#include "core/gobj.hpp"
#include "page/understory/memory/state.hpp"

#include <adwaita.h>

#include <optional>
#include <string>

namespace quendry::window::understory::memory {

using core::gobj::Ref;

struct EvidencePage {
    Ref<AdwNavigationPage> page;
    Ref<GtkStack> stack;
    Ref<GtkLabel> learned;
    Ref<GtkLabel> text;
    Ref<GtkLabel> note;
    Ref<GtkLabel> message;
    Ref<GtkButton> retry;
};

struct MemoryWidgets {
    // Goes above the memory tab's scrolled content; never has a button.
    Ref<AdwBanner> banner;
    // The search area: heading, entry, status, detail, "Try again", list.
    Ref<GtkBox> area;
    Ref<GtkSearchEntry> search_entry;
    Ref<GtkLabel> status;
    Ref<GtkLabel> detail;
    Ref<GtkButton> retry;
    Ref<GtkListBox> results;
    // The Understory page's navigation view; `evidence` is pushed onto it.
    Ref<AdwNavigationView> navigation;
    EvidencePage evidence;
};

// The page build places `banner` and `area` in the memory tab.
MemoryWidgets build_memory_widgets(AdwNavigationView* navigation);
EvidencePage build_evidence_page();

void render_memory_search(const MemoryWidgets& widgets, const page::understory::memory::RecallView& view,
    const std::optional<std::string>& notice);
// Any state but Idle.
void render_memory_evidence(const EvidencePage& page, const page::understory::memory::EvidenceState& state);

// Whether the "Saved memory" page is the navigation view's visible page.
bool evidence_showing(const MemoryWidgets& widgets);

} // namespace quendry::window::understory::memory
