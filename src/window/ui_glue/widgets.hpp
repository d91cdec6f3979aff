// Small widget helpers every page builds with.
#pragma once

#include "core/gobj.hpp"

#include <adwaita.h>

#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

namespace quendry::window::ui_glue {

// A list box with no selection and the "boxed-list" look.
GtkListBox* boxed_list();
void clear_list_box(GtkListBox* list);
GtkLabel* heading_label(std::string_view text);

GtkButton* refresh_button(std::string_view action_name);
// A header bar with the main menu at its end and, left of it, Refresh.
AdwHeaderBar* page_header_bar(std::string_view action_name);

// Pushes `page` unless it is already the visible page.
void push_detail_page(AdwNavigationView* view, AdwNavigationPage* page);
// The action a "win."-prefixed constant names, made under the name after
// the prefix; a constant without it is a programming error that stops the
// program with "<constant_name> is a window action".
core::gobj::Ref<GSimpleAction> new_window_action(
    std::string_view constant, const char* constant_name, const GVariantType* parameter = nullptr);
// Such an action that pops `view` back to the page tagged `tag`; disabled
// until something enables it.
core::gobj::Ref<GSimpleAction> pop_to_tag_action(
    std::string_view constant, const char* constant_name, AdwNavigationView* view, const char* tag);
// Keeps `action` enabled exactly while `page` is the visible page.
void connect_visible_page_enable_action(AdwNavigationView* view, GSimpleAction* action, AdwNavigationPage* page);

core::gobj::Ref<GtkWidget> widget_first_child(GtkWidget* widget);
core::gobj::Ref<GtkWidget> widget_parent(GtkWidget* widget);
core::gobj::Ref<GtkWidget> first_visible_widget(std::span<GtkWidget* const> widgets);
void widget_set_tooltip(GtkWidget* widget, std::optional<std::string_view> text);
void set_accessible_label(GtkWidget* widget, std::string_view text);
void set_accessible_description(GtkWidget* widget, std::string_view text);

void set_accels_for_action(
    GtkApplication* application, std::string_view detailed_action, std::span<const std::string_view> accels);
core::gobj::Ref<GtkWindow> application_active_window(GtkApplication* application);
core::gobj::Ref<GAction> lookup_action(GActionMap* map, std::string_view name);
void activate_action(GActionGroup* group, std::string_view name, GVariant* parameter = nullptr);

// The four one-shot idle steps that run after GTK has laid out new content.
void focus_later(GtkWidget* widget);
void focus_editable_later(GtkEditable* editable, bool select_all);
void focus_select_all_later(GtkEditable* editable);

} // namespace quendry::window::ui_glue
