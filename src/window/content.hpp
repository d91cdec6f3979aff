#pragma once

#include <adwaita.h>

namespace quendry::window::content {

// Main and side columns side by side; stacked when the page is 863 px wide
// or narrower.
GtkWidget* two_column_layout(GtkWidget* main, GtkWidget* side);

} // namespace quendry::window::content
