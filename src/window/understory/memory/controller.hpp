// The memory search controller: the GTK-free memory search, the widgets it
// draws and the handlers that feed it. Built with the Understory controller
// and ticked by that controller's 100 ms pump; main thread only.
#pragma once

#include "page/common/credential.hpp"
#include "page/understory/memory/search.hpp"
#include "window/understory/memory/widgets.hpp"

#include <adwaita.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quendry::window::understory::memory {

using Instant = page::understory::memory::Instant;
// The monotonic clock the typing handler stamps the pending query with;
// tests pass their own, the tick gets the same clock's time from its caller.
using MonotonicClock = std::function<Instant()>;
MonotonicClock steady_clock();

struct MemoryController {
    MemoryController(page::understory::memory::RecallClient client, core::ProvisioningWorker worker,
        page::common::CredentialCell credential, MemoryWidgets widgets, MonotonicClock clock);

    page::understory::memory::MemorySearch search;
    MemoryWidgets widgets;
    MonotonicClock clock;
    // The render generations last drawn; none before the first draw.
    std::optional<std::uint64_t> rendered_search;
    std::optional<std::uint64_t> rendered_evidence;
};

using MemoryControllerPtr = std::shared_ptr<MemoryController>;

// None without a usable API address: then nothing is connected and the
// tick does nothing.
MemoryControllerPtr build_memory_controller(const MemoryWidgets& widgets,
    const std::optional<std::string>& api_base_url, page::common::CredentialCell credential,
    MonotonicClock clock = steady_clock());

void memory_query_changed(MemoryController& controller, std::string text);
bool memory_search_needed(const MemoryController& controller, std::string_view text);
void submit_memory_search(MemoryController& controller, std::string text);
void retry_memory_search(MemoryController& controller);
std::optional<page::understory::memory::MemoryHit> memory_hit_at(const MemoryController& controller, int index);
void open_memory_evidence(MemoryController& controller, std::string ref);
void retry_memory_evidence(MemoryController& controller);
void close_memory_evidence(MemoryController& controller);

// Called from every tick of the Understory controller's pump; `page_stale`
// is set when the page's last refresh failed while earlier data is shown.
void memory_tick(const MemoryControllerPtr& controller, const MemoryWidgets& widgets, Instant now, bool page_stale);

// "win.memory-find": leaves the "Saved memory" page, shows the "memory" tab
// of `stack` and, with a controller, focuses the search entry.
void memory_find(const MemoryWidgets& widgets, AdwViewStack* stack, bool has_controller);

void shutdown_memory_search(MemoryController& controller);

} // namespace quendry::window::understory::memory
