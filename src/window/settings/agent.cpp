/*
 * Fills the "Connect an agent" page. The selected index of the agent combo row picks an
 * MCP_CLIENTS entry, and that entry's instruction and generated configuration snippet go into two
 * labels. The Copy button puts the snippet label's text on the clipboard and shows a toast.
 * wire_agent_page renders once, then connects the same rendering to later selection changes.
 * Without a launch command it shows a fixed sentence and disables the combo and button instead.
 */
#include "window/settings/agent.hpp"

#include "page/settings/snippets.hpp"

namespace quendry::window::settings {

using core::gobj::connect;
using core::gobj::WeakRef;

void agent_snippet_for_selection(const AgentPageWidgets& widgets, const std::string& command)
{
    auto selected = adw_combo_row_get_selected(widgets.agent.get());
    // An index past the end of the client table leaves both labels as they were.
    // GTK_INVALID_LIST_POSITION, reported when nothing is selected, is such an index.
    if (selected >= page::settings::MCP_CLIENTS.size()) return;
    const auto& client = page::settings::MCP_CLIENTS[selected];
    gtk_label_set_text(widgets.instruction.get(), std::string(client.instruction).c_str());
    auto snippet = page::settings::agent_snippet(client, command);
    // agent_snippet may return nothing for a client. The snippet label is then emptied, so the
    // previous client's text does not stay on screen.
    gtk_label_set_text(widgets.snippet.get(), snippet ? snippet->c_str() : "");
}

void wire_agent_page(const AgentPageWidgets& widgets, AdwToastOverlay* toasts, std::optional<std::string> command)
{
    // Without a command no snippet can be built. The page is made inert and no handlers are
    // connected.
    if (!command) {
        gtk_label_set_text(widgets.instruction.get(), NO_LAUNCH_PATH_TEXT);
        gtk_label_set_text(widgets.snippet.get(), "");
        gtk_widget_set_sensitive(GTK_WIDGET(widgets.agent.get()), FALSE);
        gtk_widget_set_sensitive(GTK_WIDGET(widgets.copy.get()), FALSE);
        return;
    }
    agent_snippet_for_selection(widgets, *command);
    // Weak: the handlers live on the widgets they would otherwise keep.
    WeakRef<GtkLabel> instruction(widgets.instruction.get());
    WeakRef<GtkLabel> snippet(widgets.snippet.get());
    connect<void(AdwComboRow*, GParamSpec*)>(widgets.agent.get(), "notify::selected",
        [instruction, snippet, command = *command](AdwComboRow* combo, GParamSpec*) {
            auto i = instruction.upgrade();
            auto s = snippet.upgrade();
            if (!i || !s) return;
            // A temporary widget set built from the live references. Its copy field stays empty
            // because agent_snippet_for_selection reads only the combo and the two labels.
            AgentPageWidgets shown;
            shown.agent = Ref<AdwComboRow>::retain(combo);
            shown.instruction = i;
            shown.snippet = s;
            agent_snippet_for_selection(shown, command);
        });
    WeakRef<AdwToastOverlay> overlay(toasts);
    connect<void(GtkButton*)>(widgets.copy.get(), "clicked", [snippet, overlay](GtkButton* button) {
        auto label = snippet.upgrade();
        if (!label) return;
        auto* clipboard = gdk_display_get_clipboard(gtk_widget_get_display(GTK_WIDGET(button)));
        // The label's current text is copied, so whatever the last selection rendered lands on the
        // clipboard, even an empty string.
        gdk_clipboard_set_text(clipboard, gtk_label_get_text(label.get()));
        if (auto o = overlay.upgrade()) adw_toast_overlay_add_toast(o.get(), adw_toast_new("Copied to clipboard"));
    });
}

} // namespace quendry::window::settings
