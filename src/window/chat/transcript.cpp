/*
 * Keeps the transcript box in step with state.transcript. reconcile_transcript removes extra rows
 * from the end, rebuilds a row in place only when its outcome differs from the one it was built
 * with, and appends rows for new entries. It then refreshes the buttons of every row from the
 * current state. Unchanged rows keep their widgets, and button closures keep the row index and row
 * actions they were built with.
 */
#include "window/chat/transcript.hpp"

#include "page/chat/texts.hpp"
#include "window/chat/render.hpp"
#include "window/ui_glue/kit.hpp"

namespace quendry::window::chat {

namespace {

using page::chat::OutcomeKind;
using page::chat::TurnEntry;
using page::chat::TurnOutcome;

// The busy tooltip replaces this one while the button is made insensitive.
constexpr const char* ASK_AGAIN_TOOLTIP = "Ask the same question again";
constexpr const char* ASK_AGAIN_BUSY_TOOLTIP = "Finish your current question first";

GtkBox* button_row()
{
    return GTK_BOX(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8));
}

GtkButton* text_button(const char* label, const char* tooltip)
{
    auto* button = GTK_BUTTON(gtk_button_new_with_label(label));
    if (tooltip) gtk_widget_set_tooltip_text(GTK_WIDGET(button), tooltip);
    return button;
}

// The reply is copied when the row is built: the text on the clipboard is
// what the row shows, whatever the state holds by the time of the click.
GtkButton* copy_answer_button(const TurnEntry& entry, const RowActions& actions)
{
    auto* button = text_button("Copy", "Copy this answer");
    // Copy is shown only for a turn whose status is "done" and whose reply is not empty.
    gtk_widget_set_visible(GTK_WIDGET(button), entry.status == "done" && !entry.reply.empty());
    core::gobj::connect<void(GtkButton*)>(
        button, "clicked", [text = entry.reply, toast = actions.toast](GtkButton* clicked) {
            gdk_clipboard_set_text(gtk_widget_get_clipboard(GTK_WIDGET(clicked)), text.c_str());
            if (toast) toast(std::string(page::chat::COPIED_TOAST));
        });
    return button;
}

// Answered and Failed outcomes match by text and Pending by is_last; any other kind matches on
// kind alone. A pending row that stops being last is therefore rebuilt, which drops its Check
// again button.
bool same_outcome(const TurnOutcome& a, const TurnOutcome& b)
{
    if (a.kind != b.kind) return false;
    switch (a.kind) {
    case OutcomeKind::Answered:
    case OutcomeKind::Failed:
        return a.text == b.text;
    case OutcomeKind::Pending:
        return a.is_last == b.is_last;
    default:
        return true;
    }
}

void remove_box(GtkBox* parent, const TranscriptRow& row)
{
    gtk_box_remove(parent, GTK_WIDGET(row.box.get()));
}

} // namespace

TranscriptRow build_transcript_row(
    const TurnEntry& entry, const TurnOutcome& outcome, std::size_t index, const RowActions& actions)
{
    // The row keeps the outcome it was built from, for same_outcome to compare against on later
    // passes.
    TranscriptRow row {.outcome = outcome, .box = Ref<GtkBox>::sink(ui_glue::vertical_box(4))};
    auto* box = row.box.get();
    gtk_box_append(box, GTK_WIDGET(user_message_block(entry.question)));
    switch (outcome.kind) {
    case OutcomeKind::Answered: {
        gtk_box_append(box, GTK_WIDGET(render_answer(outcome.text)));
        auto* buttons = button_row();
        auto* copy = copy_answer_button(entry, actions);
        auto* again = text_button("Ask again", ASK_AGAIN_TOOLTIP);
        // The entry's index is captured now, so Ask again refers to this position in the
        // transcript.
        core::gobj::connect<void(GtkButton*)>(again, "clicked", [index, ask = actions.ask_again](GtkButton*) {
            if (ask) ask(index);
        });
        gtk_box_append(buttons, GTK_WIDGET(copy));
        gtk_box_append(buttons, GTK_WIDGET(again));
        gtk_box_append(box, GTK_WIDGET(buttons));
        row.copy = Ref<GtkButton>::retain(copy);
        row.ask_again = Ref<GtkButton>::retain(again);
        break;
    }
    case OutcomeKind::Failed:
        gtk_box_append(box, GTK_WIDGET(reply_message_block(outcome.text)));
        break;
    default:
        // Any other kind is shown as the single line that outcome_line gives for it.
        gtk_box_append(box, GTK_WIDGET(reply_message_block(*page::chat::outcome_line(outcome))));
        // Only the last turn, while pending, gets a Check again button.
        if (outcome.kind == OutcomeKind::Pending && outcome.is_last) {
            auto* buttons = button_row();
            auto* check = text_button("Check again", nullptr);
            core::gobj::connect<void(GtkButton*)>(check, "clicked", [check_again = actions.check_again](GtkButton*) {
                if (check_again) check_again();
            });
            gtk_box_append(buttons, GTK_WIDGET(check));
            gtk_box_append(box, GTK_WIDGET(buttons));
            row.check_again = Ref<GtkButton>::retain(check);
        }
        break;
    }
    return row;
}

void update_row_buttons(const TranscriptRow& row, const TurnEntry& entry, const page::chat::ChatState& state)
{
    if (auto* again = GTK_WIDGET(row.ask_again.get())) {
        gtk_widget_set_visible(again, page::chat::ask_again_visible(entry, state.notice, state.ai_off));
        // Ask again is usable only with no turn running and a blank draft; otherwise it stays
        // visible but insensitive, with the busy tooltip.
        bool free = !state.turn && page::chat::is_blank(state.draft);
        gtk_widget_set_sensitive(again, free);
        gtk_widget_set_tooltip_text(again, free ? ASK_AGAIN_TOOLTIP : ASK_AGAIN_BUSY_TOOLTIP);
    }
    if (auto* check = GTK_WIDGET(row.check_again.get())) {
        gtk_widget_set_visible(check, page::chat::check_again_visible(state));
    }
}

void reconcile_transcript(
    GtkBox* box, std::vector<TranscriptRow>& rows, const page::chat::ChatState& state, const RowActions& actions)
{
    const auto& transcript = state.transcript;
    // Surplus rows go from the end, because entries are compared with rows by position.
    while (rows.size() > transcript.size()) {
        remove_box(box, rows.back());
        rows.pop_back();
    }
    for (std::size_t i = 0; i < transcript.size(); ++i) {
        const auto& entry = transcript[i];
        // Only the final entry is passed as last; with three entries that is i == 2.
        auto outcome = page::chat::turn_outcome(entry, i + 1 == transcript.size());
        if (i < rows.size()) {
            if (!same_outcome(rows[i].outcome, outcome)) {
                auto row = build_transcript_row(entry, outcome, i, actions);
                auto* after = i == 0 ? nullptr : GTK_WIDGET(rows[i - 1].box.get());
                // The new row goes in after the previous row, or first when after is null for i ==
                // 0. The old row is removed only after that, so the position is kept.
                gtk_box_insert_child_after(box, GTK_WIDGET(row.box.get()), after);
                remove_box(box, rows[i]);
                rows[i] = std::move(row);
            }
        } else {
            rows.push_back(build_transcript_row(entry, outcome, i, actions));
            gtk_box_append(box, GTK_WIDGET(rows.back().box.get()));
        }
        // Buttons are refreshed on every row, changed or not, because state.turn and the draft
        // change without any outcome changing.
        update_row_buttons(rows[i], entry, state);
    }
}

} // namespace quendry::window::chat
