/*
 * Builds the conversation's widgets. speaker_block stacks a caption over any widget. The user and
 * reply blocks wrap one plain label. render_answer runs the reply through parse_prose and turns
 * each heading, paragraph and list into answer labels. Text is set as plain text and bold spans
 * are applied as Pango attributes, so characters such as '<' or '&' show as written.
 */
#include "window/chat/render.hpp"

#include "page/chat/texts.hpp"
#include "window/ui_glue/kit.hpp"

#include <memory>
#include <string>

namespace quendry::window::chat {

namespace {

using page::chat::InlineText;
using page::chat::ProseBlock;

// The deleter lets a unique_ptr release its reference to the attribute list at scope end.
struct AttrListUnref {
    void operator()(PangoAttrList* list) const { pango_attr_list_unref(list); }
};
using AttrList = std::unique_ptr<PangoAttrList, AttrListUnref>;

GtkLabel* message_label(std::string_view text)
{
    return ui_glue::styled_label(text, {});
}

GtkListBox* answer_list(const ProseBlock& block)
{
    auto* list = GTK_LIST_BOX(gtk_list_box_new());
    // The list only lays the items out: nothing can be selected, and the rows below cannot be
    // activated or take focus.
    gtk_list_box_set_selection_mode(list, GTK_SELECTION_NONE);
    gtk_widget_add_css_class(GTK_WIDGET(list), "background");
    for (std::size_t i = 0; i < block.items.size(); ++i) {
        auto* row = GTK_LIST_BOX_ROW(gtk_list_box_row_new());
        gtk_list_box_row_set_activatable(row, FALSE);
        gtk_widget_set_focusable(GTK_WIDGET(row), FALSE);
        // The number passed is 1-based, so in an ordered list the first item is numbered 1.
        auto item = page::chat::list_item_text(block.items[i], block.ordered, i + 1);
        gtk_list_box_row_set_child(row, GTK_WIDGET(answer_label(item, false)));
        gtk_list_box_append(list, GTK_WIDGET(row));
    }
    return list;
}

} // namespace

GtkLabel* speaker_caption(std::string_view name)
{
    return ui_glue::styled_label(name, {.wrap = false, .classes = {"caption-heading", "dim-label"}});
}

GtkBox* speaker_block(std::string_view name, GtkWidget* widget)
{
    auto* box = ui_glue::vertical_box(2);
    gtk_box_append(box, GTK_WIDGET(speaker_caption(name)));
    gtk_box_append(box, widget);
    return box;
}

GtkBox* user_message_block(std::string_view text)
{
    return speaker_block(page::chat::USER_CAPTION, GTK_WIDGET(message_label(text)));
}

GtkBox* reply_message_block(std::string_view text)
{
    auto* label = message_label(text);
    gtk_widget_add_css_class(GTK_WIDGET(label), "dim-label");
    return speaker_block(page::chat::ASSISTANT_CAPTION, GTK_WIDGET(label));
}

GtkLabel* answer_label(const InlineText& text, bool heading)
{
    // The accessible role can only be given while the label is made.
    auto* label = GTK_LABEL(g_object_new(GTK_TYPE_LABEL, "accessible-role",
        heading ? GTK_ACCESSIBLE_ROLE_HEADING : GTK_ACCESSIBLE_ROLE_LABEL, "use-markup", FALSE, nullptr));
    gtk_label_set_text(label, text.text.c_str());
    // gtk_label_set_attributes takes its own reference, so the unique_ptr can release this one
    // when the function returns.
    AttrList attributes(pango_attr_list_new());
    for (auto [start, end] : text.bold) {
        auto* weight = pango_attr_weight_new(PANGO_WEIGHT_BOLD);
        // Pango attribute indices are byte offsets into the UTF-8 text; a bold range {0, 4} over
        // "Note: ..." makes "Note" bold.
        weight->start_index = static_cast<guint>(start);
        weight->end_index = static_cast<guint>(end);
        pango_attr_list_insert(attributes.get(), weight);
    }
    gtk_label_set_attributes(label, attributes.get());
    gtk_label_set_selectable(label, TRUE);
    gtk_label_set_wrap(label, TRUE);
    gtk_label_set_wrap_mode(label, PANGO_WRAP_WORD_CHAR);
    gtk_label_set_xalign(label, 0.0F);
    gtk_widget_set_halign(GTK_WIDGET(label), GTK_ALIGN_START);
    if (heading) gtk_widget_add_css_class(GTK_WIDGET(label), "heading");
    return label;
}

GtkBox* render_answer(std::string_view text)
{
    // The blocks are spaced 6 apart, and the finished box goes under the assistant caption.
    auto* box = ui_glue::vertical_box(6);
    for (const auto& block : page::chat::parse_prose(text)) {
        switch (block.kind) {
        case ProseBlock::Kind::Heading:
            gtk_box_append(box, GTK_WIDGET(answer_label(block.items.front(), true)));
            break;
        case ProseBlock::Kind::Paragraph:
            gtk_box_append(box, GTK_WIDGET(answer_label(block.items.front(), false)));
            break;
        case ProseBlock::Kind::List:
            gtk_box_append(box, GTK_WIDGET(answer_list(block)));
            break;
        }
    }
    return speaker_block(page::chat::ASSISTANT_CAPTION, GTK_WIDGET(box));
}

} // namespace quendry::window::chat
