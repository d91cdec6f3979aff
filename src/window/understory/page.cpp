/*
 * Builds the Understory page. A navigation view is wrapped in an outer navigation page, and its
 * root is a destination page with two tabs sharing one view stack. The "understory" tab holds the
 * animal header and readings in a two-column layout, followed by findings, days and prompts. The
 * "memory" tab holds the memory search area above the story and memories. Every widget a later
 * render changes is stored in the returned `UnderstoryPage`. The navigation view must exist before
 * the memory tab is built, because the memory widgets keep it to push "Saved memory".
 */
#include "window/understory/page.hpp"

#include "window/canvas.hpp"
#include "window/content.hpp"
#include "window/ui_glue/kit.hpp"
#include "window/ui_glue/widgets.hpp"

#include <array>
#include <memory>
#include <string>

namespace quendry::window::understory {

namespace {

// Banner titles are plain text rather than markup. The banner stays hidden until a render reveals
// it.
AdwBanner* hidden_banner()
{
    auto* banner = ADW_BANNER(adw_banner_new(""));
    adw_banner_set_use_markup(banner, FALSE);
    adw_banner_set_revealed(banner, FALSE);
    return banner;
}

// Each tab's scrolled body scrolls only vertically, and its content wraps to the window's width.
GtkWidget* page_scroller(GtkWidget* child)
{
    auto* scroller = gtk_scrolled_window_new();
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_widget_set_vexpand(scroller, TRUE);
    ui_glue::set_margins(scroller, 16);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller), child);
    // The two-column layout asks only 1 px of height at least; given its
    // natural height, its columns are never squeezed.
    auto* viewport = gtk_scrolled_window_get_child(GTK_SCROLLED_WINDOW(scroller));
    // A scrolled window wraps a child that cannot scroll itself in a viewport. The check skips a
    // child that is not scrollable.
    if (GTK_IS_SCROLLABLE(viewport)) gtk_scrollable_set_vscroll_policy(GTK_SCROLLABLE(viewport), GTK_SCROLL_NATURAL);
    return scroller;
}

// With the tightening threshold equal to the 840 px maximum, the column fills any width up to 840
// px and stays at 840 px beyond it.
AdwClamp* clamp_of(GtkWidget* child)
{
    auto* clamp = ADW_CLAMP(adw_clamp_new());
    adw_clamp_set_maximum_size(clamp, 840);
    adw_clamp_set_tightening_threshold(clamp, 840);
    adw_clamp_set_child(clamp, child);
    return clamp;
}

GtkLabel* wrapped_label(std::initializer_list<const char*> classes)
{
    return ui_glue::styled_label("", {.classes = classes});
}

// Fills the readings list and both place labels into `twin`, which later renders write to.
GtkWidget* build_side_column(TwinWidgets& twin)
{
    auto* side = GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, 12));
    twin.readings_list = Ref<GtkListBox>::retain(ui_glue::boxed_list());
    gtk_widget_set_name(GTK_WIDGET(twin.readings_list.get()), "understory-readings");
    twin.place_title = Ref<GtkLabel>::retain(wrapped_label({}));
    twin.place_detail = Ref<GtkLabel>::retain(wrapped_label({"dim-label"}));
    gtk_box_append(side, GTK_WIDGET(ui_glue::heading_label("Current readings")));
    gtk_box_append(side, GTK_WIDGET(twin.readings_list.get()));
    gtk_box_append(side, GTK_WIDGET(ui_glue::heading_label("Recent place")));
    gtk_box_append(side, GTK_WIDGET(twin.place_title.get()));
    gtk_box_append(side, GTK_WIDGET(twin.place_detail.get()));
    return GTK_WIDGET(side);
}

// The two-column layout turns its columns when its width crosses the
// breakpoint, while it is being laid out; inside a scrolled page its height
// follows its content, so it asks for a new size once the turn is done.
void resize_after_breakpoint(GtkWidget* layout)
{
    // Each breakpoint change queues a one-shot idle, run after the layout pass that turned the
    // columns. The weak reference makes the idle do nothing if the layout has been finalized by
    // then. `pending` keeps the latest source id for as long as the handler lives.
    auto pending = std::make_shared<core::gobj::SourceId>();
    core::gobj::WeakRef<GtkWidget> weak(layout);
    core::gobj::connect<void(GObject*, GParamSpec*)>(
        G_OBJECT(layout), "notify::current-breakpoint", [weak, pending](GObject*, GParamSpec*) {
            *pending = core::gobj::add_idle([weak] {
                if (auto widget = weak.upgrade()) gtk_widget_queue_resize(widget.get());
                return false;
            });
        });
}

// The banner sits above the scroller, so it stays in view while the content scrolls.
GtkWidget* build_understory_tab(UnderstoryPage& page)
{
    auto& twin = page.twin;
    auto* tab = GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
    twin.banner = Ref<AdwBanner>::retain(hidden_banner());
    gtk_box_append(tab, GTK_WIDGET(twin.banner.get()));

    auto* content = GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, 16));
    gtk_widget_set_hexpand(GTK_WIDGET(content), TRUE);
    twin.header = build_animal_header();
    // The header must be built before the layout, which takes its root as the first column.
    auto* field = content::two_column_layout(GTK_WIDGET(twin.header.root.get()), build_side_column(twin));
    gtk_widget_set_name(field, "understory-field");
    gtk_widget_set_hexpand(field, TRUE);
    gtk_widget_set_halign(field, GTK_ALIGN_FILL);
    resize_after_breakpoint(field);
    gtk_box_append(content, field);
    gtk_box_append(content, gtk_separator_new(GTK_ORIENTATION_HORIZONTAL));

    auto* column = GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, 16));
    page.findings = build_findings_section();
    gtk_box_append(column, GTK_WIDGET(page.findings.root.get()));
    gtk_box_append(column, GTK_WIDGET(ui_glue::heading_label("Your days")));
    twin.days = build_days_section();
    gtk_box_append(column, GTK_WIDGET(twin.days.list.get()));
    gtk_box_append(column, GTK_WIDGET(twin.days.retry.get()));
    twin.prompts = prompts::build_section();
    gtk_box_append(column, GTK_WIDGET(twin.prompts.section));
    gtk_box_append(content, GTK_WIDGET(clamp_of(GTK_WIDGET(column))));

    gtk_box_append(tab, page_scroller(GTK_WIDGET(content)));
    return GTK_WIDGET(tab);
}

// The story and memories of the memory tab.
GtkWidget* build_story_section(TwinWidgets& twin)
{
    auto* box = GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, 16));
    gtk_box_append(box, GTK_WIDGET(ui_glue::heading_label("Story")));
    twin.story_text = Ref<GtkLabel>::retain(wrapped_label({}));
    gtk_widget_set_name(GTK_WIDGET(twin.story_text.get()), "understory-story");
    gtk_box_append(box, GTK_WIDGET(twin.story_text.get()));
    twin.story_updated = Ref<GtkLabel>::retain(wrapped_label({"dim-label", "caption"}));
    gtk_widget_set_visible(GTK_WIDGET(twin.story_updated.get()), FALSE);
    gtk_box_append(box, GTK_WIDGET(twin.story_updated.get()));
    gtk_box_append(box, GTK_WIDGET(ui_glue::heading_label("Memories")));

    twin.memories_box = Ref<GtkBox>::retain(GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, 8)));
    // A long memory list scrolls in place instead of lengthening the page.
    auto* scroller = gtk_scrolled_window_new();
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    // A memory list shorter than 300 px takes its natural height. A longer one stays at 300 px and
    // scrolls.
    gtk_scrolled_window_set_max_content_height(GTK_SCROLLED_WINDOW(scroller), 300);
    gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(scroller), TRUE);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller), GTK_WIDGET(twin.memories_box.get()));
    gtk_box_append(box, scroller);

    twin.earlier_list = Ref<GtkListBox>::retain(ui_glue::boxed_list());
    // The earlier-memories list stays hidden until a render shows it.
    gtk_widget_set_visible(GTK_WIDGET(twin.earlier_list.get()), FALSE);
    gtk_box_append(box, GTK_WIDGET(twin.earlier_list.get()));
    return GTK_WIDGET(box);
}

GtkWidget* build_memory_tab(UnderstoryPage& page)
{
    auto* tab = GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
    // `page.navigation` must already be set here; `build_page` creates it before building either
    // tab.
    page.memory = memory::build_memory_widgets(page.navigation.get());
    gtk_box_append(tab, GTK_WIDGET(page.memory.banner.get()));
    auto* column = GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, 16));
    gtk_box_append(column, GTK_WIDGET(page.memory.area.get()));
    gtk_box_append(column, build_story_section(page.twin));
    gtk_box_append(tab, page_scroller(GTK_WIDGET(clamp_of(GTK_WIDGET(column)))));
    return GTK_WIDGET(tab);
}

} // namespace

UnderstoryPage build_page()
{
    UnderstoryPage page;
    // Refresh starts disabled, so the header button does nothing until some later code enables the
    // action.
    page.refresh_action = ui_glue::new_window_action(REFRESH_TWIN, "REFRESH_TWIN");
    g_simple_action_set_enabled(page.refresh_action.get(), FALSE);
    page.find_action = ui_glue::new_window_action(MEMORY_FIND, "MEMORY_FIND");

    auto* navigation = ADW_NAVIGATION_VIEW(adw_navigation_view_new());
    page.navigation = Ref<AdwNavigationView>::sink(navigation);
    auto* understory_tab = build_understory_tab(page);
    auto* memory_tab = build_memory_tab(page);

    // The names "understory" and "memory" are the stack's child names; `memory_find` selects the
    // memory tab by its name.
    std::array entries {
        canvas::CanvasEntry {"understory", "Understory", understory_tab, "avatar-default-symbolic"},
        canvas::CanvasEntry {"memory", "Memory", memory_tab, "document-open-recent-symbolic"},
    };
    auto built
        = canvas::build_destination_page("Understory", entries, GTK_WIDGET(ui_glue::refresh_button(REFRESH_TWIN)));
    adw_navigation_page_set_tag(built.page, "understory-canvases");
    page.stack = Ref<AdwViewStack>::retain(built.stack);
    // The destination page is pushed as the root of the inner navigation view. "Saved memory" is
    // later pushed above it and popped back to it.
    adw_navigation_view_push(navigation, built.page);

    // The outer page wraps the whole navigation view under the tag "twin-page". Its floating
    // reference is sunk so `page` owns it until the window places it.
    page.page = Ref<AdwNavigationPage>::sink(
        adw_navigation_page_new_with_tag(GTK_WIDGET(navigation), "Understory", "twin-page"));
    gtk_widget_set_name(GTK_WIDGET(page.page.get()), "twin-page");
    return page;
}

} // namespace quendry::window::understory
