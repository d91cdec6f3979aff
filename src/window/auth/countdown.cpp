#include "window/auth/countdown.hpp"

namespace quendry::window::auth {

std::string countdown_label(std::string_view plain, std::uint64_t seconds)
{
    std::string text(plain);
    text += " (";
    text += std::to_string(seconds);
    text += "s)";
    return text;
}

void reset_countdown(GtkButton* button, const CountdownCell& cell, std::string_view plain)
{
    cell->reset();
    gtk_button_set_label(button, std::string(plain).c_str());
    gtk_widget_set_sensitive(GTK_WIDGET(button), TRUE);
}

void start_countdown(
    GtkButton* button, const CountdownCell& cell, std::string_view plain, std::uint64_t seconds, const Ticker& ticker)
{
    cell->reset();
    if (seconds == 0) {
        reset_countdown(button, cell, plain);
        return;
    }
    gtk_widget_set_sensitive(GTK_WIDGET(button), FALSE);
    gtk_button_set_label(button, countdown_label(plain, seconds).c_str());
    // The button and the cell are held weakly: the timer must not keep the
    // page alive, and the cell's end removes the timer.
    auto weak_button = std::make_shared<core::gobj::WeakRef<GtkButton>>(button);
    std::weak_ptr<core::gobj::SourceId> weak_cell = cell;
    auto remaining = std::make_shared<std::uint64_t>(seconds);
    *cell = ticker(1000, [weak_button, weak_cell, remaining, plain = std::string(plain)] {
        auto strong = weak_button->upgrade();
        if (!strong) return false;
        std::uint64_t before = *remaining;
        *remaining = before > 0 ? before - 1 : 0;
        if (before <= 1) {
            gtk_button_set_label(strong.get(), plain.c_str());
            gtk_widget_set_sensitive(GTK_WIDGET(strong.get()), TRUE);
            // Returning false ends the source; the cell then holds a
            // finished source, which counts as none.
            return false;
        }
        gtk_button_set_label(strong.get(), countdown_label(plain, *remaining).c_str());
        return true;
    });
}

} // namespace quendry::window::auth
