// How one source is described wherever the page shows it: its status kind,
// the one-line wording of rows, and the detail page's composition. Pure:
// the current local time comes in as an argument.
#pragma once

#include "page/common/fetch_status.hpp"
#include "page/common/page_text.hpp"
#include "page/sources/catalog.hpp"
#include "page/sources/records.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace quendry::page::sources {

using common::FetchStatus;
using common::LocalDateTime;

// How the last failure of the list came about.
enum class Connectivity : std::uint8_t { Offline = 0, Failed = 1, Fine = 2 };

struct SourceStatusKind {
    enum class Kind : std::uint8_t { Connected, AlwaysOn, NotAvailable, InApp, InBrowser };
    Kind kind = Kind::InBrowser;
    std::span<const int> devices {}; // InApp
    ConnectMode mode = ConnectMode::Connect; // InBrowser

    bool operator==(const SourceStatusKind& other) const
    {
        return kind == other.kind && mode == other.mode && std::ranges::equal(devices, other.devices);
    }
};

SourceStatusKind status_kind(const CatalogEntry& entry, const SourceRow* row);

std::string device_phrase(std::span<const int> kinds);

// The subtitle of a linked source: attention first, then its last sync.
std::string health_status_line(const SourceRow& row, const LocalDateTime& now);

// The subtitle of a catalogue row.
std::string status_wording(const SourceStatusKind& kind, const SourceRow* row, const LocalDateTime& now);

struct DetailComposition {
    std::vector<std::pair<std::string, std::string>> rows;
    std::string how_to;
    std::optional<std::string> link_label;

    bool operator==(const DetailComposition&) const = default;
};

// What the list says about the inventory as a whole, for entries it does
// not describe itself.
struct InventoryView {
    FetchStatus status = FetchStatus::NotLoaded;
    bool has_rows = false;
    Connectivity connectivity = Connectivity::Fine;
};

DetailComposition compose_detail(const CatalogEntry& entry, const SourceStatusKind& kind, const SourceRow* row,
    const InventoryView& inventory, const LocalDateTime& now);

// The inventory's row for a key, if any.
const SourceRow* find_row(const std::optional<SourceRows>& rows, std::string_view key);

} // namespace quendry::page::sources
