// The speaker blocks of the Ask page and an answer shaped into headings,
// paragraphs and lists. Every label holds plain text with weight
// attributes: a reply is never read as markup.
#pragma once

#include "page/chat/prose.hpp"

#include <adwaita.h>

#include <string_view>

namespace quendry::window::chat {

GtkLabel* speaker_caption(std::string_view name);
// The name above the widget.
GtkBox* speaker_block(std::string_view name, GtkWidget* widget);
// "you" above the question.
GtkBox* user_message_block(std::string_view text);
// "quendry" above a dimmed line.
GtkBox* reply_message_block(std::string_view text);

// A selectable, wrapping label with the text's bold ranges; a heading also
// gets the heading style and role.
GtkLabel* answer_label(const page::chat::InlineText& text, bool heading);
// The reply shaped into blocks, under "quendry".
GtkBox* render_answer(std::string_view text);

} // namespace quendry::window::chat
