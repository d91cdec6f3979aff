/*
 * Keeps Today's refresh schedule in a RefreshGate that callers pass on every tick. refresh_due
 * folds a passed wake into the due time, merges it with any wish held back while loading, and on
 * firing clears both; schedule_next_refresh then sets the next due time from the answer's outcome,
 * backing off through refresh_backoff on transient failures. The classify functions reduce a
 * four-part Today message to those outcomes.
 */
#include "page/today/gate.hpp"

#include "storage/atomic_writer.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace quendry::page::today {

bool refresh_due(RefreshGate& gate, Instant now, bool loading, bool power_saver)
{
    // A wake that has passed becomes a background refresh due now.
    if (gate.wake_at && now >= *gate.wake_at) {
        gate.wake_at.reset();
        gate.due_at = now;
        gate.background = true;
    }
    Wish wish;
    // Not yet due: only a wish held back during loading can fire.
    if (!gate.due_at || now < *gate.due_at) {
        if (!gate.pending) return false;
        wish = *gate.pending;
    } else if (!gate.pending) {
        wish = gate.background ? Wish::Background : Wish::Foreground;
    } else {
        // A merged wish stays background only when both sides are; any foreground side wins.
        bool both_background = *gate.pending == Wish::Background && gate.background;
        wish = both_background ? Wish::Background : Wish::Foreground;
    }
    if (loading) {
        // While loading, the wish is parked and due_at kept, so it fires on the first tick after
        // loading ends.
        gate.pending = wish;
        return false;
    }
    // Power saver holds background refreshes without clearing them, so they fire once it is off.
    if (power_saver && wish == Wish::Background) return false;
    gate.pending.reset();
    gate.due_at.reset();
    return true;
}

bool refresh_waiting(const RefreshGate& gate, Instant now, bool power_saver)
{
    // The same decision as refresh_due(), on a copy, with nothing loading.
    RefreshGate copy = gate;
    return refresh_due(copy, now, false, power_saver);
}

std::optional<Instant> next_due(const RefreshGate& gate)
{
    if (gate.due_at && gate.wake_at) return std::min(*gate.due_at, *gate.wake_at);
    return gate.due_at ? gate.due_at : gate.wake_at;
}

void schedule_next_refresh(RefreshGate& gate, Instant now, ScheduleOutcome outcome, double jitter)
{
    using std::chrono::duration_cast;
    if (outcome == ScheduleOutcome::Success) {
        gate.failure_count = 0;
        gate.due_at = now + SUCCESS_INTERVAL;
        gate.background = true;
    } else if (outcome == ScheduleOutcome::Transient) {
        gate.failure_count += 1;
        // E.g. a third transient failure in a row with jitter 0 waits 240 seconds.
        gate.due_at = now + duration_cast<Instant::duration>(refresh_backoff(gate.failure_count, jitter));
        gate.background = true;
    } else {
        // A permanent failure clears the schedule; only a new wish or wake restarts refreshes.
        gate.failure_count = 0;
        gate.due_at.reset();
    }
}

void schedule_wake_refresh(RefreshGate& gate, Instant now)
{
    gate.wake_at = now + WAKE_DELAY;
}

void make_foreground_due(RefreshGate& gate, Instant now)
{
    gate.due_at = now;
    gate.background = false;
}

void reset_gate(RefreshGate& gate)
{
    gate.due_at.reset();
    gate.wake_at.reset();
    gate.failure_count = 0;
    gate.pending.reset();
}

Seconds refresh_backoff(std::uint32_t failures, double jitter)
{
    // The exponent is failures minus one, capped at 5: 60, 120, 240 seconds and so on, where the
    // cap's 1920 is clamped to 1800. Jitter shifts the wait by up to 20 percent either way, NaN
    // counting as 0.
    std::uint32_t e = failures == 0 ? 0 : std::min<std::uint32_t>(failures - 1, 5);
    double base = std::min(60.0 * static_cast<double>(1u << e), 1800.0);
    double factor = std::isnan(jitter) ? 0.0 : std::clamp(jitter, -1.0, 1.0);
    return Seconds(std::max(0.0, base + factor * 0.2 * base));
}

double jitter_from_hex(const std::optional<std::string>& hex)
{
    if (!hex) return 0.0;
    unsigned value = 128;
    unsigned parsed = 0;
    auto [end, error] = std::from_chars(hex->data(), hex->data() + hex->size(), parsed, 16);
    // A parse error, trailing text, an empty string or a value over 255 keeps the midpoint 128,
    // which maps to about 0.004; 0 maps to -1 and 255 to 1.
    if (error == std::errc() && end == hex->data() + hex->size() && !hex->empty() && parsed <= 255) value = parsed;
    return static_cast<double>(value) / 255.0 * 2.0 - 1.0;
}

double jitter_factor()
{
    auto hex = storage::random_hex_suffix(1);
    // With no random byte available the jitter is 0.
    if (!hex) return jitter_from_hex(std::nullopt);
    return jitter_from_hex(*hex);
}

bool is_transient(const PartError& error)
{
    using Kind = api::PageClientError::Kind;
    switch (error.kind) {
    case Kind::Network:
    case Kind::Malformed:
    case Kind::Unavailable:
        return true;
    case Kind::Api:
        // Among API errors only 429 and 5xx statuses back off and retry; other kinds count as
        // permanent.
        return error.status == 429 || (error.status >= 500 && error.status <= 599);
    default:
        return false;
    }
}

ScheduleOutcome classify_schedule_outcome(const TodayMessage& message)
{
    const PartError* errors[] = {
        message.profile ? nullptr : &message.profile.error(),
        message.series ? nullptr : &message.series.error(),
        message.animal ? nullptr : &message.animal.error(),
        message.data ? nullptr : &message.data.error(),
    };
    auto outcome = ScheduleOutcome::Success;
    for (const auto* error : errors) {
        if (!error) continue;
        // One permanent part error makes the whole answer permanent, whatever the other parts.
        if (!is_transient(*error)) return ScheduleOutcome::Permanent;
        outcome = ScheduleOutcome::Transient;
    }
    return outcome;
}

NoticeOutcome classify_notice_outcome(const TodayMessage& message)
{
    // The data part is left out here, so its failures never count toward the notice.
    const PartError* errors[] = {
        message.profile ? nullptr : &message.profile.error(),
        message.series ? nullptr : &message.series.error(),
        message.animal ? nullptr : &message.animal.error(),
    };
    auto outcome = NoticeOutcome::Success;
    for (const auto* error : errors) {
        if (!error) continue;
        // A rate limit on any part returns at once, even after earlier parts failed.
        if (error->kind == api::PageClientError::Kind::Api && error->status == 429) return NoticeOutcome::RateLimited;
        outcome = NoticeOutcome::Failure;
    }
    return outcome;
}

} // namespace quendry::page::today
