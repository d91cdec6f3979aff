/*
 * Builds and fills the "Ask about this page" section, and handles the ask.prompt action that its
 * buttons fire. Each button carries its prompt text as a string action target. on_prompt_action
 * receives that text, checks it, switches to the chat page and passes the text to restore_prompt.
 * set_prompts keeps the texts it last showed in a shared vector and rebuilds the buttons only when
 * they change.
 */
#include "window/prompts.hpp"

#include "window/ui_glue/widgets.hpp"

#include <functional>

namespace quendry::window::prompts {

namespace {

void set_prompt_target(GtkButton* button, const page::common::Prompt& prompt)
{
    gtk_widget_set_tooltip_text(GTK_WIDGET(button), PROMPT_TOOLTIP);
    gtk_actionable_set_action_name(GTK_ACTIONABLE(button), "ask.prompt");
    // The action target is the prompt's full text, which on_prompt_action reads back as a string.
    gtk_actionable_set_action_target_value(GTK_ACTIONABLE(button), g_variant_new_string(prompt.text().c_str()));
}

} // namespace

PromptsSection build_section()
{
    PromptsSection section;
    section.section = GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, 8));
    // Hidden until set_prompts is given at least one prompt.
    gtk_widget_set_visible(GTK_WIDGET(section.section), FALSE);
    auto* heading = gtk_label_new("Ask about this page");
    gtk_widget_add_css_class(heading, "heading");
    gtk_widget_set_halign(heading, GTK_ALIGN_START);
    gtk_box_append(section.section, heading);
    section.prompts_box = GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, 8));
    gtk_box_append(section.section, GTK_WIDGET(section.prompts_box));
    // Shared, so every copy of the section compares against the same last-shown texts.
    section.shown = std::make_shared<std::vector<std::string>>();
    return section;
}

void set_prompts(const PromptsSection& section, std::span<const page::common::Prompt> prompts)
{
    std::vector<std::string> texts;
    for (const auto& prompt : prompts)
        texts.push_back(prompt.text());
    // Equal text lists skip the rebuild, so a render with unchanged prompts keeps its existing
    // buttons.
    if (texts == *section.shown) return;

    // Removes every old button before adding new ones; the heading lives outside prompts_box and
    // stays.
    while (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(section.prompts_box))) {
        gtk_box_remove(section.prompts_box, child);
    }
    for (const auto& prompt : prompts) {
        auto* label = GTK_LABEL(gtk_label_new(nullptr));
        // Markup is off, so the prompt text is shown as written.
        gtk_label_set_use_markup(label, FALSE);
        gtk_label_set_text(label, prompt.text().c_str());
        gtk_label_set_wrap(label, TRUE);
        gtk_label_set_xalign(label, 0.0F);
        auto* button = GTK_BUTTON(gtk_button_new());
        gtk_button_set_child(button, GTK_WIDGET(label));
        set_prompt_target(button, prompt);
        gtk_box_append(section.prompts_box, GTK_WIDGET(button));
    }
    // An empty prompt list hides the whole section, heading included.
    gtk_widget_set_visible(GTK_WIDGET(section.section), !texts.empty());
    *section.shown = std::move(texts);
}

GtkButton* ask_button(std::string_view label, const page::common::Prompt& prompt, std::string_view accessible_label)
{
    auto* button = GTK_BUTTON(gtk_button_new_with_label(std::string(label).c_str()));
    gtk_widget_add_css_class(GTK_WIDGET(button), "flat");
    set_prompt_target(button, prompt);
    ui_glue::set_accessible_label(GTK_WIDGET(button), accessible_label);
    return button;
}

void on_prompt_action(GtkWindow* window, GVariant* parameter, const std::function<void(std::string)>& restore_prompt)
{
    // Ignored unless the parameter is present and is a string.
    if (!parameter || !g_variant_is_of_type(parameter, G_VARIANT_TYPE_STRING)) return;
    gsize length = 0;
    const char* text = g_variant_get_string(parameter, &length);
    std::string_view view(text, length);
    // Counts characters rather than bytes. A text over MAX_PROMPT_CHARS is dropped entirely,
    // without switching pages.
    if (page::common::char_count(view) > page::common::MAX_PROMPT_CHARS) return;
    // Switches to chat through the window's nav-chat action when the window is an action map that
    // has it. The prompt is still restored if it is not.
    if (G_IS_ACTION_MAP(window)) {
        if (auto action = ui_glue::lookup_action(G_ACTION_MAP(window), "nav-chat")) {
            g_action_activate(action.get(), nullptr);
        }
    }
    // An empty restore_prompt is skipped. The text is passed as a copy of the checked view.
    if (restore_prompt) restore_prompt(std::string(view));
}

} // namespace quendry::window::prompts
