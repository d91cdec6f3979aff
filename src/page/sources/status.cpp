/*
 * Decides how one catalogue source is described from its catalogue entry, its inventory row if
 * any, and the state of the list as a whole. status_kind picks the kind, a connected row
 * overriding the catalogue's availability; status_wording turns a kind into a row subtitle, and
 * compose_detail builds the detail page's labelled rows, how-to text and link label. Linked
 * sources in both lean on health_status_line, and the current time is passed in rather than read.
 */
#include "page/sources/status.hpp"

#include <algorithm>

namespace quendry::page::sources {

namespace {

using Kind = SourceStatusKind::Kind;

// Shared by the AlwaysOn kind and the AlwaysOn connect mode so both read the same.
constexpr std::string_view ALWAYS_ON_HOW_TO
    = "Always on. quendry reads this for everyone, so there is nothing to link and nothing to switch off.";

// Replaces only the first {name}, whose length is the 6; a pattern without it comes back
// unchanged.
std::string replace_name(std::string_view pattern, std::string_view name)
{
    std::string out(pattern);
    auto at = out.find("{name}");
    if (at != std::string::npos) out.replace(at, 6, name);
    return out;
}

std::string detail_status(const SourceStatusKind& kind, const SourceRow* row, const InventoryView& inventory)
{
    // Linked and always-on kinds need no list state; for the rest the wording depends on what the
    // list knows. E.g. no rows and a failed fetch while offline gives "Offline — couldn't check".
    if (kind.kind == Kind::AlwaysOn) return "Always on";
    if (kind.kind == Kind::Connected) return row && row->quiet ? "Connected · quiet" : "Connected";
    // With rows held, InApp and InBrowser entries both read Not connected.
    if (inventory.has_rows) return kind.kind == Kind::NotAvailable ? "Not available yet" : "Not connected";
    if (inventory.status == FetchStatus::Failed) {
        return inventory.connectivity == Connectivity::Offline ? "Offline — couldn't check" : "Couldn't check";
    }
    return "Checking…";
}

} // namespace

const SourceRow* find_row(const std::optional<SourceRows>& rows, std::string_view key)
{
    if (!rows) return nullptr;
    // Linear search by provider key; with repeated keys the first match wins.
    auto found = std::ranges::find(*rows, key, &SourceRow::provider);
    return found == rows->end() ? nullptr : &*found;
}

SourceStatusKind status_kind(const CatalogEntry& entry, const SourceRow* row)
{
    // A connected row outranks the catalogue, so an entry marked not built still shows as
    // Connected when the server says it is linked.
    if (row && row->connected) return {.kind = Kind::Connected};
    switch (entry.availability) {
    case Availability::AlwaysOn:
        return {.kind = Kind::AlwaysOn};
    case Availability::NotBuilt:
        return {.kind = Kind::NotAvailable};
    case Availability::InApp:
        // InApp carries the devices for the key; InBrowser carries the entry's connect mode
        // instead.
        return {.kind = Kind::InApp, .devices = provider_devices(entry.key)};
    case Availability::InBrowser:
        break;
    }
    return {.kind = Kind::InBrowser, .mode = entry.connect_mode};
}

std::string device_phrase(std::span<const int> kinds)
{
    std::vector<std::string> phrases;
    common::device_kind_phrases(kinds, phrases);
    // With no phrases the wording falls back to "a phone"; two phrases join as "X or Y".
    if (phrases.empty()) return "a phone";
    std::string out;
    for (const auto& phrase : phrases) {
        if (!out.empty()) out += " or ";
        out += phrase;
    }
    return out;
}

std::string health_status_line(const SourceRow& row, const LocalDateTime& now)
{
    // A timestamp that fails to parse counts as absent, so an unreadable attention time falls
    // through to the sync line and then to plain Connected.
    if (row.needs_attention_since && common::parse_rfc3339_local(*row.needs_attention_since)) {
        return "Needs attention · since " + common::relative_day_text(*row.needs_attention_since, now);
    }
    if (row.last_synced_at && common::parse_rfc3339_local(*row.last_synced_at)) {
        auto when = common::relative_day_text(*row.last_synced_at, now);
        return row.quiet ? "Quiet · last synced " + when : "Synced " + when;
    }
    return "Connected";
}

std::string status_wording(const SourceStatusKind& kind, const SourceRow* row, const LocalDateTime& now)
{
    switch (kind.kind) {
    case Kind::AlwaysOn:
        return "Always on";
    case Kind::NotAvailable:
        return "Not available yet";
    case Kind::InApp:
        return "In the Quendry app on " + device_phrase(kind.devices);
    case Kind::Connected:
        // A Connected kind passed without a row reads plain Connected.
        return row ? health_status_line(*row, now) : "Connected";
    case Kind::InBrowser:
        break;
    }
    // Only InBrowser reaches here; its connect mode picks the verb.
    switch (kind.mode) {
    case ConnectMode::Import:
        return "Import in the browser";
    case ConnectMode::Pair:
        return "Pair in the browser";
    case ConnectMode::AlwaysOn:
        return "Always on";
    case ConnectMode::Connect:
        break;
    }
    return "Connect in the browser";
}

DetailComposition compose_detail(const CatalogEntry& entry, const SourceStatusKind& kind, const SourceRow* row,
    const InventoryView& inventory, const LocalDateTime& now)
{
    DetailComposition out;
    out.rows.emplace_back("Status", detail_status(kind, row, inventory));
    if (kind.kind == Kind::Connected && row) {
        // Unlike health_status_line the time is not parsed first; a missing time, or one that
        // renders empty, reads as Nothing has arrived yet.
        auto synced = row->last_synced_at ? common::relative_day_text(*row->last_synced_at, now) : std::string();
        out.rows.emplace_back("Last synced", synced.empty() ? "Nothing has arrived yet" : synced);
        if (row->needs_attention_since) {
            auto since = common::relative_day_text(*row->needs_attention_since, now);
            // The Needs attention row stays even when its date renders empty, with an empty value.
            out.rows.emplace_back("Needs attention", since.empty() ? std::string() : "Since " + since);
        }
        // The Accounts row appears only for two or more linked accounts.
        if (row->instances > 1) out.rows.emplace_back("Accounts", std::to_string(row->instances) + " accounts linked");
    }
    auto name = entry.label();
    const std::string browser_link = "Connect in the browser";
    // AlwaysOn, NotAvailable and InApp set no link label, so their detail pages offer no browser
    // link.
    switch (kind.kind) {
    case Kind::Connected:
        out.how_to = replace_name("{name} is connected. Pausing it, unlinking it or adding another account happens "
                                  "on its card in the browser.",
            name);
        out.link_label = "Manage in the browser";
        break;
    case Kind::AlwaysOn:
        out.how_to = ALWAYS_ON_HOW_TO;
        break;
    case Kind::NotAvailable:
        out.how_to = "Not built yet. It is listed because the catalogue is also the roadmap.";
        break;
    case Kind::InApp:
        out.how_to = "Set this up in the Quendry app on " + device_phrase(kind.devices)
            + ". It reads from the device itself, so there is nothing to connect here.";
        break;
    case Kind::InBrowser:
        switch (kind.mode) {
        case ConnectMode::Connect:
            out.how_to = replace_name(
                "Connect {name} in the browser. It signs in with the vendor there, which this app does not do itself.",
                name);
            break;
        case ConnectMode::Import:
            out.how_to = replace_name(
                "Import {name} in the browser, from a file or record it gives you. This app does not upload files.",
                name);
            break;
        case ConnectMode::Pair:
            out.how_to = replace_name(
                "Pair {name} in the browser. The dashboard gives you a link or code for the other side.", name);
            break;
        case ConnectMode::AlwaysOn:
            out.how_to = ALWAYS_ON_HOW_TO;
            break;
        }
        // Every InBrowser mode, AlwaysOn included, gets the connect link.
        out.link_label = browser_link;
        break;
    }
    return out;
}

} // namespace quendry::page::sources
