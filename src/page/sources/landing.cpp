/*
 * Turns the fetch status and the received source rows into what the Sources root page shows.
 * landing_state picks the page state, which landing_child maps to a stack child and root_banner to
 * a banner; notice_state and inventory_notice do the same for the inventory notice.
 * connected_in_order sorts linked sources by health, then by lowercased label, and both
 * connected_rows and ask_prompts build on that order, so rows and prompts name sources in the same
 * sequence.
 */
#include "page/sources/landing.hpp"

#include "core/gobj.hpp"

#include <glib.h>

#include <algorithm>
#include <array>
#include <format>
#include <tuple>

namespace quendry::page::sources {

namespace {

// Sort key for health: 0 when the row has a needs-attention time, 1 when quiet, 2 otherwise.
// Attention wins, so a row that is both ranks 0.
int health_rank(const SourceRow& row)
{
    if (row.needs_attention_since) return 0;
    if (row.quiet) return 1;
    return 2;
}

// Lowercases with GLib's UTF-8 rules so labels sort without regard to case, non-ASCII letters
// included; the explicit length means the view need not be null-terminated.
std::string lower(std::string_view text)
{
    core::gobj::GStr down(g_utf8_strdown(text.data(), static_cast<gssize>(text.size())));
    return down.str();
}

// Text that common::from_string refuses is dropped without a prompt.
void add_prompt(std::vector<common::Prompt>& prompts, std::string text)
{
    if (auto prompt = common::from_string(std::move(text))) prompts.push_back(std::move(*prompt));
}

} // namespace

LandingState landing_state(FetchStatus status, const std::optional<SourceRows>& rows)
{
    // Failure is checked first, so a failed fetch gives Error even when rows from an earlier fetch
    // are held; landing_child then decides whether those rows stay on screen.
    if (status == FetchStatus::Failed) return LandingState::Error;
    if (!rows || status == FetchStatus::NotLoaded) return LandingState::Loading;
    // An empty list, or rows that are all offered but unlinked, lead to GetConnected.
    bool any = std::ranges::any_of(*rows, &SourceRow::connected);
    return any ? LandingState::Loaded : LandingState::GetConnected;
}

std::string_view landing_child(LandingState state, bool has_rows)
{
    switch (state) {
    case LandingState::Loading:
        return "loading";
    case LandingState::GetConnected:
        return "get_connected";
    case LandingState::Loaded:
        return "loaded";
    case LandingState::Error:
        break;
    }
    // Error falls through to here: with rows in hand the old list stays on the loaded child,
    // otherwise the error child shows.
    return has_rows ? "loaded" : "error";
}

NoticeState notice_state(const InventoryView& inventory)
{
    switch (inventory.status) {
    case FetchStatus::NotLoaded:
        // Before any answer, rows already held suppress the Checking notice.
        return inventory.has_rows ? NoticeState::None : NoticeState::Checking;
    case FetchStatus::Failed:
        // A failed refresh with rows in hand is Stale; with none, offline and other failures get
        // separate notices. Loaded and Refreshing show none.
        if (inventory.has_rows) return NoticeState::Stale;
        return inventory.connectivity == Connectivity::Offline ? NoticeState::Offline : NoticeState::Failed;
    case FetchStatus::Loaded:
    case FetchStatus::Refreshing:
        break;
    }
    return NoticeState::None;
}

std::optional<Banner> inventory_notice(NoticeState notice)
{
    switch (notice) {
    case NoticeState::Offline:
        return Banner {"You're offline, so this list can't show which sources are connected.", "Try again"};
    case NoticeState::Failed:
        return Banner {"Couldn't check which sources are connected.", "Try again"};
    case NoticeState::Stale:
        return Banner {"Showing your last update. Couldn't refresh — try Refresh above.", std::nullopt};
    case NoticeState::Checking:
    case NoticeState::None:
        break;
    }
    return std::nullopt;
}

std::optional<std::string> root_banner(LandingState state, bool has_rows)
{
    // Every state but Error counts as loaded for the shared notice, so the banner depends only on
    // failure and on whether rows are held.
    auto shared = state == LandingState::Error ? common::LoadState::Failed : common::LoadState::Loaded;
    return common::refresh_failed_notice(shared, has_rows);
}

std::vector<const SourceRow*> connected_in_order(const SourceRows& rows)
{
    struct Keyed {
        int rank;
        std::string label;
        const SourceRow* row;
    };
    std::vector<Keyed> keyed;
    for (const auto& row : rows) {
        // The label is lowercased once per row rather than in each comparison; unlinked rows are
        // skipped.
        if (row.connected) keyed.push_back({health_rank(row), lower(provider_label(row.provider)), &row});
    }
    // The stable sort keeps the server's order among rows with equal rank and label. E.g. ranks 2,
    // 0, 2 with labels b, z, a come out as z, a, b.
    std::ranges::stable_sort(
        keyed, [](const Keyed& a, const Keyed& b) { return std::tie(a.rank, a.label) < std::tie(b.rank, b.label); });
    std::vector<const SourceRow*> out;
    for (const auto& k : keyed)
        out.push_back(k.row);
    return out;
}

std::vector<ConnectedRow> connected_rows(const SourceRows& rows, const LocalDateTime& now)
{
    std::vector<ConnectedRow> out;
    for (const auto* row : connected_in_order(rows)) {
        // in_catalog is true only when the provider key has a catalogue entry; rows for unknown
        // keys are still listed.
        out.push_back({row->provider, provider_label(row->provider), health_status_line(*row, now),
            find_entry(row->provider) != nullptr});
    }
    return out;
}

std::string available_caption(const std::optional<SourceRows>& rows)
{
    // Counts sources offered but not yet linked; no rows counts 0. E.g. three available rows, one
    // of them connected, give 2 and the plural wording.
    auto n = rows ? std::ranges::count_if(*rows, [](const SourceRow& r) { return r.available && !r.connected; }) : 0;
    if (n == 0) return "No more sources are available to connect right now.";
    if (n == 1) return "1 more source is available to connect from the web.";
    return std::format("{} more sources are available to connect from the web.", n);
}

std::vector<common::Prompt> ask_prompts(LandingState state, const std::optional<SourceRows>& rows)
{
    std::vector<common::Prompt> own;
    if (state == LandingState::Loaded && rows) {
        auto connected = connected_in_order(*rows);
        // Only the first source needing attention in health order gets a prompt; the quiet prompt
        // skips rows that also need attention.
        auto attention
            = std::ranges::find_if(connected, [](const SourceRow* r) { return r->needs_attention_since.has_value(); });
        if (attention != connected.end()) {
            add_prompt(own,
                provider_label((*attention)->provider)
                    + " needs attention. What have I stopped seeing since it dropped?");
        }
        auto quiet
            = std::ranges::find_if(connected, [](const SourceRow* r) { return r->quiet && !r->needs_attention_since; });
        if (quiet != connected.end()) {
            add_prompt(own, provider_label((*quiet)->provider) + " has gone quiet. Is that the source or me?");
        }
        // More than two linked sources add a third prompt of the page's own.
        if (connected.size() > 2) {
            add_prompt(
                own, std::format("I have {} sources linked. Which ones tell you the most about me?", connected.size()));
        }
    }
    constexpr std::array<std::string_view, 2> fallbacks {
        "What can you see from my connected sources?", "Where are the gaps in what you know?"};
    // common::pick_three combines the page's own prompts with the two fallbacks.
    return common::pick_three(own, fallbacks);
}

} // namespace quendry::page::sources
