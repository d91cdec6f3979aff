/*
 * Builds the Understory findings section and redraws it from a prepared view. The section holds a
 * heading, a status label, a detail label, a box of rows drawn as cards, and a retry button; the
 * detail label and the retry button start hidden. The section keeps references to these widgets so
 * render_findings can reach them. Each render empties the row box and refills it: placeholder rows
 * first, then one expander row per finding, then an optional "still gathering" group.
 */
#include "window/understory/findings.hpp"

#include "window/prompts.hpp"
#include "window/ui_glue/kit.hpp"
#include "window/ui_glue/widgets.hpp"
#include "window/understory/rows.hpp"

#include <string>

namespace quendry::window::understory {

namespace pu = page::understory;

namespace {

GtkWidget* finding_row(const pu::FindingRow& finding)
{
    auto* row = expander_row(finding.title, finding.subtitle);
    for (const auto& inner : finding.rows)
        adw_expander_row_add_row(row, GTK_WIDGET(action_row(inner)));
    if (finding.question) {
        // The "Ask why" button is added only for findings that carry a question.
        auto* ask = prompts::ask_button("Ask why", *finding.question, finding.ask_label);
        // Centering stops the button from stretching to the full row height.
        gtk_widget_set_valign(GTK_WIDGET(ask), GTK_ALIGN_CENTER);
        adw_expander_row_add_suffix(row, GTK_WIDGET(ask));
    }
    return GTK_WIDGET(row);
}

GtkWidget* gathering_row(const pu::GatheringGroup& group)
{
    auto* row = expander_row("Still gathering", group.subtitle);
    for (const auto& inner : group.rows)
        adw_expander_row_add_row(row, GTK_WIDGET(action_row(inner)));
    return GTK_WIDGET(row);
}

void clear_box(GtkBox* box)
{
    // Removes the first child until none is left.
    while (auto* child = gtk_widget_get_first_child(GTK_WIDGET(box)))
        gtk_box_remove(box, child);
}

// Rows stand in a plain box, not a list, so each one is drawn as a card.
void append_row(GtkBox* rows, GtkWidget* row)
{
    gtk_widget_add_css_class(row, "card");
    gtk_box_append(rows, row);
}

} // namespace

GtkButton* retry_button()
{
    auto* button = GTK_BUTTON(gtk_button_new_with_label("Try again"));
    // The button fires the REFRESH_TWIN action by name. It stays hidden until a view sets retry.
    gtk_actionable_set_action_name(GTK_ACTIONABLE(button), std::string(REFRESH_TWIN).c_str());
    gtk_widget_set_halign(GTK_WIDGET(button), GTK_ALIGN_START);
    gtk_widget_add_css_class(GTK_WIDGET(button), "pill");
    gtk_widget_add_css_class(GTK_WIDGET(button), "suggested-action");
    gtk_widget_set_visible(GTK_WIDGET(button), FALSE);
    return button;
}

FindingsSection build_findings_section()
{
    FindingsSection section;
    auto* root = GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, 8));
    gtk_widget_set_name(GTK_WIDGET(root), "understory-findings");
    gtk_box_append(root, GTK_WIDGET(ui_glue::heading_label("What’s been forming")));
    section.status = Ref<GtkLabel>::retain(ui_glue::styled_label("", {}));
    section.detail = Ref<GtkLabel>::retain(ui_glue::styled_label("", {.classes = {"dim-label"}}));
    gtk_widget_set_visible(GTK_WIDGET(section.detail.get()), FALSE);
    section.rows = Ref<GtkBox>::retain(GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, 8)));
    section.retry = Ref<GtkButton>::retain(retry_button());
    gtk_box_append(root, GTK_WIDGET(section.status.get()));
    gtk_box_append(root, GTK_WIDGET(section.detail.get()));
    gtk_box_append(root, GTK_WIDGET(section.rows.get()));
    gtk_box_append(root, GTK_WIDGET(section.retry.get()));
    section.root = Ref<GtkBox>::retain(root);
    return section;
}

void render_findings(const FindingsSection& section, const pu::FindingsSectionView& view)
{
    auto* rows = section.rows.get();
    // The box is rebuilt on every render, with no diffing against the old rows.
    clear_box(rows);
    gtk_label_set_text(section.status.get(), view.status.c_str());
    // Without a detail, the label keeps its old text but is hidden.
    if (view.detail) gtk_label_set_text(section.detail.get(), view.detail->c_str());
    gtk_widget_set_visible(GTK_WIDGET(section.detail.get()), view.detail.has_value());
    gtk_widget_set_visible(GTK_WIDGET(section.retry.get()), view.retry);
    // Example: placeholders of 3 gives three blank cards ahead of any finding.
    for (std::size_t i = 0; i < view.placeholders; ++i)
        append_row(rows, GTK_WIDGET(action_row("")));
    for (const auto& finding : view.findings)
        append_row(rows, finding_row(finding));
    if (view.gathering) append_row(rows, gathering_row(*view.gathering));
}

} // namespace quendry::window::understory
