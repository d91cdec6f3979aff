// The Understory controller: one worker for the page's two fetches (the twin
// with the animal history, then the findings, queued in that order), each
// folded into its own fetch slot, and one 100 ms pump that applies their
// answers, follows the sign-in and redraws the page when either changed.
// Main thread only; the jobs get copies of their inputs and their number.
#pragma once

#include "core/ticker.hpp"
#include "page/common/credential.hpp"
#include "page/common/page_fetch.hpp"
#include "page/understory/request.hpp"
#include "page/understory/state.hpp"
#include "window/understory/memory/controller.hpp"
#include "window/understory/page.hpp"

#include <adwaita.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quendry::window::understory {

using page::common::CredentialCell;
using page::common::CredentialEpoch;
using TwinFetch = page::common::PageFetch<page::understory::TwinPage, api::PageClientError, std::monostate,
    page::understory::UnderstoryMessage>;
using FindingsFetch = page::common::PageFetch<page::understory::FindingsData, api::PageClientError, std::monostate,
    page::understory::FindingsMessage>;

class UnderstoryController {
public:
    UnderstoryController(std::shared_ptr<const UnderstoryPage> page, page::understory::UnderstoryClient twin_client,
        page::understory::UnderstoryClient findings_client, CredentialCell credential, CredentialEpoch epoch,
        memory::MemoryControllerPtr memory);
    ~UnderstoryController();
    UnderstoryController(const UnderstoryController&) = delete;
    UnderstoryController& operator=(const UnderstoryController&) = delete;

    // The refresh action: nothing while the twin loads or when signed out.
    void on_refresh();
    // The page's "map": fetches only while no page, not even a failed one,
    // is held and none is on its way.
    void on_shown();
    void tick();
    void start_pump(const core::Ticker& ticker = core::main_loop_ticker());
    void stop();

    const page::understory::TwinState& twin() const { return twin_.slot(); }
    const page::understory::FindingsState& findings() const { return findings_.slot(); }
    const memory::MemoryControllerPtr& memory_search() const { return memory_; }
    bool signed_in() const { return twin_.signed_in(); }

private:
    void refresh();
    void follow_epoch();
    void render();

    std::shared_ptr<const UnderstoryPage> page_;
    page::understory::UnderstoryClient twin_client_;
    page::understory::UnderstoryClient findings_client_;
    CredentialEpoch epoch_;
    std::uint64_t seen_epoch_ = 0;
    core::ProvisioningWorker worker_;
    TwinFetch twin_;
    FindingsFetch findings_;
    memory::MemoryControllerPtr memory_;
    std::optional<std::uint64_t> rendered_twin_;
    std::optional<std::uint64_t> rendered_findings_;
};

// Adds the page's two actions to the window and connects the page's
// handlers; the controller is none without a usable API address, and the
// page then keeps its first look with Refresh disabled.
std::shared_ptr<UnderstoryController> init_controller(GActionMap* window,
    const std::shared_ptr<const UnderstoryPage>& page, const std::optional<std::string>& api_base_url,
    CredentialCell credential, CredentialEpoch epoch, bool start_pump = true,
    memory::MonotonicClock clock = memory::steady_clock());

} // namespace quendry::window::understory
