#include "window/ui_glue/widgets.hpp"

#include "core/fatal.hpp"

#include "window/canvas.hpp"

#include <functional>
#include <string>
#include <vector>

namespace quendry::window::ui_glue {

using core::gobj::Ref;

namespace {

using IdleStep = std::function<void()>;

gboolean run_idle_step(gpointer data)
{
    (*static_cast<IdleStep*>(data))();
    return G_SOURCE_REMOVE;
}

void free_idle_step(gpointer data)
{
    delete static_cast<IdleStep*>(data);
}

// One-shot and not cancellable: the step keeps its widget until it runs.
void run_once_when_idle(IdleStep step)
{
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, run_idle_step, new IdleStep(std::move(step)), free_idle_step);
}

} // namespace

GtkListBox* boxed_list()
{
    auto* list = GTK_LIST_BOX(gtk_list_box_new());
    gtk_list_box_set_selection_mode(list, GTK_SELECTION_NONE);
    gtk_widget_add_css_class(GTK_WIDGET(list), "boxed-list");
    return list;
}

void clear_list_box(GtkListBox* list)
{
    while (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(list)))
        gtk_list_box_remove(list, child);
}

GtkLabel* heading_label(std::string_view text)
{
    // The accessible role can only be given at construction.
    auto* label = GTK_LABEL(g_object_new(GTK_TYPE_LABEL, "accessible-role", GTK_ACCESSIBLE_ROLE_HEADING, "use-markup",
        FALSE, "label", std::string(text).c_str(), "xalign", 0.0F, nullptr));
    gtk_widget_set_halign(GTK_WIDGET(label), GTK_ALIGN_START);
    gtk_widget_add_css_class(GTK_WIDGET(label), "heading");
    return label;
}

GtkButton* refresh_button(std::string_view action_name)
{
    auto* button = GTK_BUTTON(gtk_button_new_from_icon_name("view-refresh-symbolic"));
    gtk_widget_set_tooltip_text(GTK_WIDGET(button), "Refresh");
    gtk_actionable_set_action_name(GTK_ACTIONABLE(button), std::string(action_name).c_str());
    set_accessible_label(GTK_WIDGET(button), "Refresh");
    return button;
}

AdwHeaderBar* page_header_bar(std::string_view action_name)
{
    auto* header = ADW_HEADER_BAR(adw_header_bar_new());
    adw_header_bar_pack_end(header, GTK_WIDGET(canvas::main_menu_button()));
    adw_header_bar_pack_end(header, GTK_WIDGET(refresh_button(action_name)));
    return header;
}

void push_detail_page(AdwNavigationView* view, AdwNavigationPage* page)
{
    if (adw_navigation_view_get_visible_page(view) == page) return;
    adw_navigation_view_push(view, page);
}

Ref<GSimpleAction> new_window_action(
    std::string_view constant, const char* constant_name, const GVariantType* parameter)
{
    if (!constant.starts_with("win.")) core::fatal(std::string(constant_name) + " is a window action");
    return Ref<GSimpleAction>::adopt(g_simple_action_new(std::string(constant.substr(4)).c_str(), parameter));
}

Ref<GSimpleAction> pop_to_tag_action(
    std::string_view constant, const char* constant_name, AdwNavigationView* view, const char* tag)
{
    auto action = new_window_action(constant, constant_name);
    g_simple_action_set_enabled(action.get(), FALSE);
    core::gobj::connect<void(GSimpleAction*, GVariant*)>(action.get(), "activate",
        [view, tag](GSimpleAction*, GVariant*) { adw_navigation_view_pop_to_tag(view, tag); });
    return action;
}

void connect_visible_page_enable_action(AdwNavigationView* view, GSimpleAction* action, AdwNavigationPage* page)
{
    auto update = [action = Ref<GSimpleAction>::retain(action), page = Ref<AdwNavigationPage>::retain(page)](
                      AdwNavigationView* source, GParamSpec*) {
        g_simple_action_set_enabled(action.get(), adw_navigation_view_get_visible_page(source) == page.get());
    };
    update(view, nullptr);
    core::gobj::connect<void(AdwNavigationView*, GParamSpec*)>(view, "notify::visible-page", std::move(update));
}

Ref<GtkWidget> widget_first_child(GtkWidget* widget)
{
    return Ref<GtkWidget>::retain(gtk_widget_get_first_child(widget));
}

Ref<GtkWidget> widget_parent(GtkWidget* widget)
{
    return Ref<GtkWidget>::retain(gtk_widget_get_parent(widget));
}

Ref<GtkWidget> first_visible_widget(std::span<GtkWidget* const> widgets)
{
    for (auto* widget : widgets) {
        if (widget && gtk_widget_get_visible(widget)) return Ref<GtkWidget>::retain(widget);
    }
    return {};
}

void widget_set_tooltip(GtkWidget* widget, std::optional<std::string_view> text)
{
    if (text) {
        gtk_widget_set_tooltip_text(widget, std::string(*text).c_str());
    } else {
        gtk_widget_set_tooltip_text(widget, nullptr);
    }
}

void set_accessible_label(GtkWidget* widget, std::string_view text)
{
    gtk_accessible_update_property(
        GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LABEL, std::string(text).c_str(), -1);
    // A button made with a text is "labelled by" its own label child, and a
    // screen reader names a widget by that relation before its label
    // property: the label given here would never be heard.
    gtk_accessible_reset_relation(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_RELATION_LABELLED_BY);
}

void set_accessible_description(GtkWidget* widget, std::string_view text)
{
    gtk_accessible_update_property(
        GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, std::string(text).c_str(), -1);
    // Likewise a row is "described by" its subtitle label, which would be
    // heard instead of the description given here.
    gtk_accessible_reset_relation(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_RELATION_DESCRIBED_BY);
}

void set_accels_for_action(
    GtkApplication* application, std::string_view detailed_action, std::span<const std::string_view> accels)
{
    std::vector<std::string> owned(accels.begin(), accels.end());
    std::vector<const char*> pointers;
    for (const auto& accel : owned)
        pointers.push_back(accel.c_str());
    pointers.push_back(nullptr);
    gtk_application_set_accels_for_action(application, std::string(detailed_action).c_str(), pointers.data());
}

Ref<GtkWindow> application_active_window(GtkApplication* application)
{
    return Ref<GtkWindow>::retain(gtk_application_get_active_window(application));
}

Ref<GAction> lookup_action(GActionMap* map, std::string_view name)
{
    return Ref<GAction>::retain(g_action_map_lookup_action(map, std::string(name).c_str()));
}

void activate_action(GActionGroup* group, std::string_view name, GVariant* parameter)
{
    g_action_group_activate_action(group, std::string(name).c_str(), parameter);
}

void focus_later(GtkWidget* widget)
{
    auto held = Ref<GtkWidget>::retain(widget);
    run_once_when_idle([held] { gtk_widget_grab_focus(held.get()); });
}

void focus_editable_later(GtkEditable* editable, bool select_all)
{
    auto held = Ref<GtkEditable>::retain(editable);
    run_once_when_idle([held, select_all] {
        gtk_widget_grab_focus(GTK_WIDGET(held.get()));
        if (select_all) gtk_editable_select_region(held.get(), 0, -1);
    });
}

void focus_select_all_later(GtkEditable* editable)
{
    focus_editable_later(editable, true);
}

} // namespace quendry::window::ui_glue
