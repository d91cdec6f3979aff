// When Today refreshes by itself: on sign-in, on showing the window, after a
// wake, and on a schedule with back-off. Instants are monotonic readings and
// always passed in, so the rules run under any clock.
#pragma once

#include "page/today/request.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace quendry::page::today {

using Instant = std::chrono::steady_clock::time_point;
using Seconds = std::chrono::duration<double>;

enum class Wish : std::uint8_t { Foreground, Background };

struct RefreshGate {
    std::optional<Instant> due_at {};
    bool background = false;
    std::optional<Instant> wake_at {};
    std::uint32_t failure_count = 0;
    std::optional<Wish> pending {};
};

inline constexpr std::chrono::seconds SUCCESS_INTERVAL {900};
inline constexpr std::chrono::seconds MAP_MIN_AGE {300};
inline constexpr std::chrono::seconds WAKE_DELAY {10};

bool refresh_due(RefreshGate& gate, Instant now, bool loading, bool power_saver);
// Whether refresh_due() would send a refresh now, were nothing loading:
// until then nothing on the schedule needs the tick.
bool refresh_waiting(const RefreshGate& gate, Instant now, bool power_saver);
// The next instant the schedule falls due; none when nothing is scheduled.
std::optional<Instant> next_due(const RefreshGate& gate);
// How an answer moves the refresh schedule: a transient failure backs off,
// a permanent one stops the background refreshes until the next wish.
enum class ScheduleOutcome : std::uint8_t { Success, Transient, Permanent };
// How an answer counts for the failure notice: a rate limit counts neither
// way.
enum class NoticeOutcome : std::uint8_t { Success, Failure, RateLimited };

void schedule_next_refresh(RefreshGate& gate, Instant now, ScheduleOutcome outcome, double jitter);
void schedule_wake_refresh(RefreshGate& gate, Instant now);
// A foreground refresh due now (sign-in, a changed credential, the window shown).
void make_foreground_due(RefreshGate& gate, Instant now);
void reset_gate(RefreshGate& gate);

Seconds refresh_backoff(std::uint32_t failures, double jitter);
// From one random byte given as two hexadecimal characters; none gives 0.
double jitter_from_hex(const std::optional<std::string>& hex);
double jitter_factor();

bool is_transient(const PartError& error);
ScheduleOutcome classify_schedule_outcome(const TodayMessage& message);
NoticeOutcome classify_notice_outcome(const TodayMessage& message);

} // namespace quendry::page::today
