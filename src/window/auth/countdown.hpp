// The one-second countdown on a step's button ("Send code", "Resend code").
// The timer comes from a ticker so that tests can drive the seconds.
#pragma once

#include "core/ticker.hpp"
#include "window/auth/pages.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace quendry::window::auth {

using core::main_loop_ticker;
using core::Ticker;

// "Resend code (30s)".
std::string countdown_label(std::string_view plain, std::uint64_t seconds);

// Stops a running countdown of the cell first. Zero seconds leaves the
// button usable with its plain label at once.
void start_countdown(
    GtkButton* button, const CountdownCell& cell, std::string_view plain, std::uint64_t seconds, const Ticker& ticker);
// Stops the countdown and gives the button back its plain label, usable.
void reset_countdown(GtkButton* button, const CountdownCell& cell, std::string_view plain);

} // namespace quendry::window::auth
