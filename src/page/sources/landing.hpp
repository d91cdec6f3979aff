// What the root page and the notices make of the inventory: which state the
// page is in, the linked sources in health order, the count of sources
// still to connect, the banners and the Ask prompts.
#pragma once

#include "page/common/prompt.hpp"
#include "page/sources/status.hpp"

#include <optional>
#include <string>
#include <vector>

namespace quendry::page::sources {

// Named after the root page's stack children.
enum class LandingState : std::uint8_t { Loading = 0, GetConnected = 1, Loaded = 2, Error = 3 };

LandingState landing_state(FetchStatus status, const std::optional<SourceRows>& rows);
// The stack child the state shows; a failed refresh keeps the old list.
std::string_view landing_child(LandingState state, bool has_rows);

enum class NoticeState : std::uint8_t { Checking = 0, Offline = 1, Failed = 2, Stale = 3, None = 4 };

NoticeState notice_state(const InventoryView& inventory);

struct Banner {
    std::string title;
    std::optional<std::string> button;
    bool operator==(const Banner&) const = default;
};

std::optional<Banner> inventory_notice(NoticeState notice);

// The root page's banner: only after a failure.
std::optional<std::string> root_banner(LandingState state, bool has_rows);

struct ConnectedRow {
    std::string key;
    std::string title;
    std::string subtitle;
    bool in_catalog = false;
    bool operator==(const ConnectedRow&) const = default;
};

// The linked sources: those needing attention first, then quiet ones, then
// the rest, each by label.
std::vector<const SourceRow*> connected_in_order(const SourceRows& rows);
std::vector<ConnectedRow> connected_rows(const SourceRows& rows, const LocalDateTime& now);

// The "Add a source" subtitle: sources offered but not linked.
std::string available_caption(const std::optional<SourceRows>& rows);

std::vector<common::Prompt> ask_prompts(LandingState state, const std::optional<SourceRows>& rows);

} // namespace quendry::page::sources
