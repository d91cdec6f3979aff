// The column of ended turns. Rows are kept while their outcome stays the
// same, so a long conversation is not rebuilt on every render.
#pragma once

#include "core/gobj.hpp"
#include "page/chat/state.hpp"

#include <adwaita.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace quendry::window::chat {

using core::gobj::Ref;

// What a row's buttons call; the controller holds itself weakly in them.
struct RowActions {
    std::function<void(std::size_t index)> ask_again;
    std::function<void()> check_again;
    std::function<void(const std::string& text)> toast;
};

struct TranscriptRow {
    page::chat::TurnOutcome outcome;
    Ref<GtkBox> box;
    Ref<GtkButton> ask_again {}; // Answered rows
    Ref<GtkButton> copy {}; // Answered rows
    Ref<GtkButton> check_again {}; // a Pending row built as the last one
};

TranscriptRow build_transcript_row(const page::chat::TurnEntry& entry, const page::chat::TurnOutcome& outcome,
    std::size_t index, const RowActions& actions);
void update_row_buttons(
    const TranscriptRow& row, const page::chat::TurnEntry& entry, const page::chat::ChatState& state);
void reconcile_transcript(
    GtkBox* box, std::vector<TranscriptRow>& rows, const page::chat::ChatState& state, const RowActions& actions);

} // namespace quendry::window::chat
