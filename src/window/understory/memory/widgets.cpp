/*
 * Builds the memory tab's search area and the "Saved memory" page once per window. It redraws them
 * from the texts the page layer derives from a search or evidence state. `render_memory_search`
 * and `render_memory_evidence` set every label, visibility and list row on each call. A redraw
 * therefore depends only on the state given, not on what was drawn before. The builders keep
 * references to each widget a render changes; the page build places the banner and area, and the
 * controller pushes the evidence page.
 */
#include "window/understory/memory/widgets.hpp"

#include "page/understory/memory/texts.hpp"
#include "window/ui_glue/kit.hpp"
#include "window/ui_glue/rows.hpp"
#include "window/ui_glue/widgets.hpp"

namespace quendry::window::understory::memory {

namespace {

namespace memory = page::understory::memory;

// Labels made here start empty, are aligned to the start and wrap, so long texts grow downward
// instead of widening the column.
GtkLabel* wrapped_label(std::initializer_list<const char*> classes = {})
{
    return ui_glue::styled_label({}, {.align = ui_glue::TextAlign::Start, .wrap = true, .classes = classes});
}

// Each "Try again" button starts hidden, and only a render with `retry_visible` shows it.
GtkButton* retry_button(GtkAlign halign)
{
    auto* button = GTK_BUTTON(ui_glue::pill_button("Try again", "suggested-action"));
    gtk_widget_set_halign(GTK_WIDGET(button), halign);
    gtk_widget_set_visible(GTK_WIDGET(button), FALSE);
    return button;
}

// A `string_view` need not end in a null character, so it is copied into a `std::string` before
// GTK reads it as a C string.
void set_text(GtkLabel* label, std::string_view text)
{
    gtk_label_set_text(label, std::string(text).c_str());
}

// The child shown while a memory is being opened: a 32 by 32 spinning spinner over a centred
// caption, filling the page's height.
GtkWidget* opening_child()
{
    auto* box = ui_glue::vertical_box(12);
    gtk_widget_set_halign(GTK_WIDGET(box), GTK_ALIGN_CENTER);
    gtk_widget_set_valign(GTK_WIDGET(box), GTK_ALIGN_CENTER);
    gtk_widget_set_vexpand(GTK_WIDGET(box), TRUE);
    auto* spinner = gtk_spinner_new();
    gtk_spinner_set_spinning(GTK_SPINNER(spinner), TRUE);
    gtk_widget_set_size_request(spinner, 32, 32);
    gtk_widget_set_halign(spinner, GTK_ALIGN_CENTER);
    gtk_box_append(box, spinner);
    auto* label = ui_glue::styled_label("Opening the memory", {.align = ui_glue::TextAlign::Centre});
    gtk_widget_set_halign(GTK_WIDGET(label), GTK_ALIGN_CENTER);
    gtk_box_append(box, GTK_WIDGET(label));
    return GTK_WIDGET(box);
}

} // namespace

// The stack has three children named from the page layer's constants: opening, loaded and message.
// `render_memory_evidence` switches between them by the name it is given, so that name must be one
// of these three. The opening child is shown first.
EvidencePage build_evidence_page()
{
    EvidencePage evidence;
    auto* stack = GTK_STACK(gtk_stack_new());
    gtk_stack_add_named(stack, opening_child(), std::string(memory::EVIDENCE_OPENING).c_str());

    auto* loaded = ui_glue::vertical_box(8);
    auto* learned = wrapped_label({"dim-label"});
    auto* text = wrapped_label();
    // The memory text is selectable so it can be copied; the other labels are not.
    gtk_label_set_selectable(text, TRUE);
    auto* note = wrapped_label({"dim-label"});
    // The note stays hidden until a render sets `note_visible`.
    gtk_widget_set_visible(GTK_WIDGET(note), FALSE);
    gtk_box_append(loaded, GTK_WIDGET(learned));
    gtk_box_append(loaded, GTK_WIDGET(text));
    gtk_box_append(loaded, GTK_WIDGET(note));
    gtk_stack_add_named(stack, GTK_WIDGET(loaded), std::string(memory::EVIDENCE_LOADED).c_str());

    auto* message_box = ui_glue::vertical_box(12);
    gtk_widget_set_halign(GTK_WIDGET(message_box), GTK_ALIGN_CENTER);
    gtk_widget_set_valign(GTK_WIDGET(message_box), GTK_ALIGN_CENTER);
    gtk_widget_set_vexpand(GTK_WIDGET(message_box), TRUE);
    auto* message = ui_glue::styled_label({}, {.align = ui_glue::TextAlign::Centre});
    gtk_widget_set_halign(GTK_WIDGET(message), GTK_ALIGN_CENTER);
    auto* retry = retry_button(GTK_ALIGN_CENTER);
    gtk_box_append(message_box, GTK_WIDGET(message));
    gtk_box_append(message_box, GTK_WIDGET(retry));
    gtk_stack_add_named(stack, GTK_WIDGET(message_box), std::string(memory::EVIDENCE_MESSAGE).c_str());
    gtk_stack_set_visible_child_name(stack, std::string(memory::EVIDENCE_OPENING).c_str());

    auto* scrolled = GTK_SCROLLED_WINDOW(gtk_scrolled_window_new());
    gtk_scrolled_window_set_policy(scrolled, GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_widget_set_vexpand(GTK_WIDGET(scrolled), TRUE);
    ui_glue::set_margins(GTK_WIDGET(scrolled), 16);
    gtk_scrolled_window_set_child(scrolled, GTK_WIDGET(stack));

    auto* toolbar = ADW_TOOLBAR_VIEW(adw_toolbar_view_new());
    adw_toolbar_view_add_top_bar(toolbar, adw_header_bar_new());
    adw_toolbar_view_set_content(toolbar, GTK_WIDGET(scrolled));

    // The new navigation page is floating, so it is sunk. The inner widgets already belong to
    // their containers, so the extra reference taken by retain keeps them alive for later renders.
    evidence.page = Ref<AdwNavigationPage>::sink(adw_navigation_page_new(GTK_WIDGET(toolbar), "Saved memory"));
    evidence.stack = core::gobj::retain(stack);
    evidence.learned = core::gobj::retain(learned);
    evidence.text = core::gobj::retain(text);
    evidence.note = core::gobj::retain(note);
    evidence.message = core::gobj::retain(message);
    evidence.retry = core::gobj::retain(retry);
    return evidence;
}

// The banner and area have no parent yet, so they are sunk and owned here until the page build
// places them. `navigation` may be null; `evidence_showing` and the controller's handlers then
// skip the navigation view.
MemoryWidgets build_memory_widgets(AdwNavigationView* navigation)
{
    MemoryWidgets widgets;
    auto* banner = ADW_BANNER(adw_banner_new(""));
    adw_banner_set_use_markup(banner, FALSE);
    adw_banner_set_revealed(banner, FALSE);

    auto* area = ui_glue::vertical_box(8);
    gtk_box_append(area, GTK_WIDGET(ui_glue::heading_label("Search")));
    auto* entry = GTK_SEARCH_ENTRY(gtk_search_entry_new());
    gtk_search_entry_set_placeholder_text(entry, "Search your memories");
    auto* status = wrapped_label();
    auto* detail = wrapped_label({"dim-label"});
    gtk_widget_set_visible(GTK_WIDGET(detail), FALSE);
    auto* retry = retry_button(GTK_ALIGN_START);
    auto* results = ui_glue::boxed_list();
    for (GtkWidget* child :
        {GTK_WIDGET(entry), GTK_WIDGET(status), GTK_WIDGET(detail), GTK_WIDGET(retry), GTK_WIDGET(results)})
        gtk_box_append(area, child);

    widgets.banner = Ref<AdwBanner>::sink(banner);
    widgets.area = Ref<GtkBox>::sink(area);
    widgets.search_entry = core::gobj::retain(entry);
    widgets.status = core::gobj::retain(status);
    widgets.detail = core::gobj::retain(detail);
    widgets.retry = core::gobj::retain(retry);
    widgets.results = core::gobj::retain(results);
    widgets.navigation = core::gobj::retain(navigation);
    widgets.evidence = build_evidence_page();
    // The first render draws an empty view with no notice. The area therefore shows the
    // empty-query texts before any search runs.
    render_memory_search(widgets, {}, std::nullopt);
    return widgets;
}

// The list is cleared and rebuilt on each call, in the order of `texts.rows`. A row's index is
// what the controller passes to `memory_hit_at`, so the two orders must agree.
void render_memory_search(const MemoryWidgets& widgets, const page::understory::memory::RecallView& view,
    const std::optional<std::string>& notice)
{
    auto texts = memory::search_texts(view);
    set_text(widgets.status.get(), texts.status);
    // Without a detail, the old text stays in the label but is hidden.
    if (texts.detail) set_text(widgets.detail.get(), *texts.detail);
    gtk_widget_set_visible(GTK_WIDGET(widgets.detail.get()), texts.detail.has_value());
    gtk_widget_set_visible(GTK_WIDGET(widgets.retry.get()), texts.retry_visible);
    // The status text is also given as the entry's accessible description, so the result of a
    // search is announced at the entry.
    ui_glue::set_accessible_description(GTK_WIDGET(widgets.search_entry.get()), texts.status);

    ui_glue::clear_list_box(widgets.results.get());
    for (const auto& row : texts.rows) {
        // A match opens "Saved memory" by click or Return, which the list
        // only passes on for activatable rows.
        auto* match = ui_glue::title_subtitle_row(row.title, row.subtitle);
        gtk_list_box_row_set_activatable(GTK_LIST_BOX_ROW(match), TRUE);
        gtk_list_box_append(widgets.results.get(), GTK_WIDGET(match));
    }
    ui_glue::set_accessible_label(GTK_WIDGET(widgets.results.get()), texts.list_label);

    // Without a notice, the banner is given an empty title and hidden.
    adw_banner_set_title(widgets.banner.get(), notice ? notice->c_str() : "");
    adw_banner_set_revealed(widgets.banner.get(), notice.has_value());
}

// All labels are set even when their stack child is hidden. Switching children later never shows
// text left from an earlier memory.
void render_memory_evidence(const EvidencePage& page, const page::understory::memory::EvidenceState& state)
{
    auto texts = memory::evidence_texts(state);
    gtk_stack_set_visible_child_name(page.stack.get(), std::string(texts.child).c_str());
    set_text(page.learned.get(), texts.learned);
    set_text(page.text.get(), texts.text);
    set_text(page.note.get(), texts.note);
    gtk_widget_set_visible(GTK_WIDGET(page.note.get()), texts.note_visible);
    set_text(page.message.get(), texts.message);
    gtk_widget_set_visible(GTK_WIDGET(page.retry.get()), texts.retry_visible);
}

// This is false when there is no navigation view.
bool evidence_showing(const MemoryWidgets& widgets)
{
    return widgets.navigation
        && adw_navigation_view_get_visible_page(widgets.navigation.get()) == widgets.evidence.page.get();
}

} // namespace quendry::window::understory::memory
