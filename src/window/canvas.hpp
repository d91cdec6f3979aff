// Destination pages divided into named views ("canvases") with a view
// switcher that moves to a bottom bar on narrow windows, and the main menu
// every page header ends with.
#pragma once

#include <adwaita.h>

#include <span>
#include <string_view>

namespace quendry::window::canvas {

inline constexpr std::size_t MAX_CANVASES = 5;

struct CanvasEntry {
    std::string_view name;
    std::string_view title;
    GtkWidget* child;
    // The bottom switcher bar always draws an icon above the title; without
    // one it draws the toolkit's missing-image mark.
    std::string_view icon_name = {};
};

struct CanvasPage {
    AdwNavigationPage* page;
    AdwViewStack* stack;
};

// Stops the program when the table has more than five entries or a name
// given twice: only a wrong table in the program can do that.
CanvasPage build_destination_page(
    std::string_view title, std::span<const CanvasEntry> canvases, GtkWidget* extra_header_widget);

bool canvas_table_valid(std::span<const CanvasEntry> canvases);

GMenuModel* main_menu_model();
GtkMenuButton* main_menu_button();

} // namespace quendry::window::canvas
