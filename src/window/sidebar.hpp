// The two sidebar lists and the one navigation routine that rows,
// accelerators and actions all go through.
#pragma once

#include "core/gobj.hpp"
#include "window/destination.hpp"
#include "window/pages.hpp"
#include "window/sidebar/badge.hpp"

#include <adwaita.h>

#include <memory>
#include <span>

namespace quendry::window::sidebar {

inline constexpr const char* PRIMARY_LIST_NAME = "sidebar-primary-list";
inline constexpr const char* UTILITY_LIST_NAME = "sidebar-utility-list";

// What a navigation handler holds: the split view and lists weakly, so a
// leftover shortcut after the window is gone does nothing.
struct NavTargets {
    core::gobj::WeakRef<AdwNavigationSplitView> split_view;
    core::gobj::WeakRef<GtkListBox> primary_list;
    core::gobj::WeakRef<GtkListBox> utility_list;
    CurrentDestination current;
    std::shared_ptr<const PageRegistry> pages;
};

GtkListBox* build_destination_list(std::span<const Destination* const> destinations, const AttentionBadge* badge);

void navigate(const Destination& destination, AdwNavigationSplitView* split_view, const CurrentDestination& current,
    GtkListBox* primary_list, GtkListBox* utility_list, const PageRegistry& pages);

void on_nav_action(const NavTargets& targets, const Destination& destination);

// When the window narrows into one pane, that pane stays the page the person
// was reading rather than the sidebar.
void keep_content_on_collapse(AdwNavigationSplitView* split_view);

void connect_row_activated(GtkListBox* list, std::span<const Destination* const> destinations, NavTargets targets);

// Navigation leaves the shown page's row the only one that can be selected,
// so the keyboard's focus ring moves without the highlight; this gives that
// row its highlight back when Ctrl+Space unselects it.
void keep_selection_on_shown_page(
    GtkListBox* list, std::span<const Destination* const> destinations, CurrentDestination current);

} // namespace quendry::window::sidebar
