// The labels, status pages and spacing every view builds with. Every label
// here shows its text as plain text: server and calendar text is never read
// as markup.
#pragma once

#include <adwaita.h>

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace quendry::window::ui_glue {

enum class TextAlign : std::uint8_t {
    // Left-aligned, as body text and captions in a page's column.
    Start,
    // Centred, as lines in a dialog or a sign-in step.
    Centre,
};

struct LabelStyle {
    TextAlign align = TextAlign::Start;
    bool wrap = true;
    std::initializer_list<const char*> classes = {};
};

// A label with use-markup off; the plain form keeps GTK's defaults.
GtkLabel* text_label(std::string_view text = {});
GtkLabel* styled_label(std::string_view text, const LabelStyle& style);
// Dimmed small text under a heading or below a form.
GtkLabel* caption_label(std::string_view text = {}, TextAlign align = TextAlign::Start);
// A centred caption, as under a dialog's form.
GtkWidget* centred_caption(std::string_view text);
// Hidden until show_error_label() gives it a sentence.
GtkLabel* error_label(TextAlign align = TextAlign::Start);
void show_error_label(GtkLabel* label, std::string_view text);
void hide_error_label(GtkLabel* label);

struct StatusPageSpec {
    const char* name = nullptr;
    const char* icon = nullptr;
    const char* title = nullptr;
    const char* description = nullptr;
    GtkWidget* child = nullptr;
};
GtkWidget* status_page(const StatusPageSpec& spec);
// A centred "pill" button, optionally bound to an action.
GtkWidget* pill_button(const char* text, const char* style = nullptr, const char* action = nullptr);

// Turns an input off while a request runs and back on after. An input that
// held the focus gives it up first (a text field that just turns insensitive
// keeps its caret timer and never hears that the focus left), and takes it
// back when it is usable again, unless something else took it meanwhile.
void set_input_busy(GtkWidget* input, bool busy);

GtkBox* vertical_box(int spacing);
void set_margins(GtkWidget* widget, int top, int end, int bottom, int start);
inline void set_margins(GtkWidget* widget, int all)
{
    set_margins(widget, all, all, all, all);
}

} // namespace quendry::window::ui_glue
