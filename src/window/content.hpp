#pragma once

#include <adwaita.h>

#include <initializer_list>

namespace quendry::window::content {

// Main and side columns side by side; stacked when the page is 863 px wide
// or narrower. Side by side, the scrolled windows in `own_scrollers` (inside
// the columns) scroll each column on its own; stacked, they stop scrolling
// and show everything they hold, and the layout scrolls as one: the main
// list at its natural height, the side column after it.
GtkWidget* two_column_layout(
    GtkWidget* main, GtkWidget* side, std::initializer_list<GtkScrolledWindow*> own_scrollers = {});

// A vertical scrolled window for a page that scrolls as a whole around a
// two-column layout without scrolled windows of its own. Its child gets at
// least its natural height, so stacked columns are never cut short.
GtkWidget* page_scroller(GtkWidget* child);

} // namespace quendry::window::content
