/*
 * Draws a composed TwinView into the page's widgets. render_twin sets the banner, header, story,
 * memory groups, earlier memories, days, readings, place and prompts, in that order. Each list and
 * box it fills is emptied first, so a redraw replaces rows rather than adding to them.
 * build_days_section creates the days list and its retry button, and render_days then shows the
 * button only when the view asks for a retry.
 */
#include "window/understory/view.hpp"

#include "window/ui_glue/kit.hpp"
#include "window/ui_glue/widgets.hpp"
#include "window/understory/findings.hpp"
#include "window/understory/rows.hpp"

namespace quendry::window::understory {

namespace pu = page::understory;

namespace {

void render_story(const TwinWidgets& widgets, const pu::StoryView& story)
{
    gtk_label_set_text(widgets.story_text.get(), story.text.c_str());
    if (story.updated) gtk_label_set_text(widgets.story_updated.get(), story.updated->c_str());
    // Without an updated time the label keeps its old text; hiding it is what removes that text
    // from view.
    gtk_widget_set_visible(GTK_WIDGET(widgets.story_updated.get()), story.updated.has_value());
}

GtkWidget* day_heading(const std::string& text)
{
    auto* label = ui_glue::styled_label(text, {.wrap = false, .classes = {"caption-heading", "dim-label"}});
    gtk_label_set_xalign(label, 0.0F);
    return GTK_WIDGET(label);
}

void render_memories(const TwinWidgets& widgets, const std::vector<pu::MemoryGroup>& groups)
{
    auto* box = widgets.memories_box.get();
    // Removes children from the front until the box is empty. Each group then gets its own boxed
    // list, and a day heading is added above it only when the group has one.
    while (auto* child = gtk_widget_get_first_child(GTK_WIDGET(box)))
        gtk_box_remove(box, child);
    for (const auto& group : groups) {
        if (group.heading) gtk_box_append(box, day_heading(*group.heading));
        auto* list = ui_glue::boxed_list();
        fill_list(list, group.rows);
        gtk_box_append(box, GTK_WIDGET(list));
    }
}

void render_earlier_memories(const TwinWidgets& widgets, const pu::EarlierView& earlier)
{
    auto* list = widgets.earlier_list.get();
    ui_glue::clear_list_box(list);
    // A hidden earlier view leaves the list both empty and hidden, because clearing comes before
    // the visibility check.
    gtk_widget_set_visible(GTK_WIDGET(list), earlier.visible);
    if (!earlier.visible) return;
    auto* row = previously_row(earlier.subtitle);
    for (const auto& memory : earlier.rows)
        adw_expander_row_add_row(row, GTK_WIDGET(action_row(memory)));
    gtk_list_box_append(list, GTK_WIDGET(row));
}

void render_place(const TwinWidgets& widgets, const pu::PlaceView& place)
{
    gtk_label_set_text(widgets.place_title.get(), place.title.c_str());
    gtk_label_set_text(widgets.place_detail.get(), place.detail.c_str());
}

} // namespace

DaysSection build_days_section()
{
    DaysSection section;
    auto* list = ui_glue::boxed_list();
    gtk_widget_set_name(GTK_WIDGET(list), "understory-days");
    section.list = Ref<GtkListBox>::retain(list);
    section.retry = Ref<GtkButton>::retain(retry_button());
    return section;
}

void render_days(const DaysSection& section, const pu::DaysView& view)
{
    fill_list(section.list.get(), view.rows);
    gtk_widget_set_visible(GTK_WIDGET(section.retry.get()), view.retry);
}

void render_twin(const TwinWidgets& widgets, const pu::TwinView& view)
{
    // The title changes only when a banner is given, and reveal follows presence. A view without a
    // banner hides the banner but leaves its last title in place.
    if (view.banner) adw_banner_set_title(widgets.banner.get(), view.banner->c_str());
    adw_banner_set_revealed(widgets.banner.get(), view.banner.has_value());
    render_animal_header(widgets.header, view.header);
    render_story(widgets, view.story);
    render_memories(widgets, view.memories);
    render_earlier_memories(widgets, view.earlier);
    render_days(widgets.days, view.days);
    fill_list(widgets.readings_list.get(), view.readings);
    render_place(widgets, view.place);
    prompts::set_prompts(widgets.prompts, view.prompts);
}

} // namespace quendry::window::understory
