// The Sources page's controllers: the inventory (GET of the linked sources,
// with its pump, notices and the page's navigation handlers) and the sync
// controller (POST of a sync, answered with a toast).
#pragma once

#include "api/page_client_error.hpp"
#include "core/channel_pump.hpp"
#include "core/gobj.hpp"
#include "core/ticker.hpp"
#include "page/common/credential.hpp"
#include "page/common/job_slot.hpp"
#include "page/common/page_fetch.hpp"
#include "page/sources/client.hpp"
#include "window/sources/view.hpp"

#include <adwaita.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quendry::window::sources {

using Clock = std::function<page::common::LocalDateTime()>;

class InventoryController {
public:
    using Fetch = page::common::PageFetch<page::sources::SourceRows, api::PageClientError>;

    InventoryController(page::sources::SourcesClient client, page::common::CredentialCell credential,
        std::shared_ptr<const SourcesPage> page, Clock clock);

    Fetch& fetch() { return fetch_; }
    page::sources::Connectivity connectivity() const { return connectivity_; }

    // The refresh action: nothing while a fetch runs or when signed out.
    void refresh();
    // The page shown: fetches only when nothing is loaded yet.
    void fetch_on_map();
    void tick();

private:
    void start_fetch();
    void render(page::common::FetchStatus status, std::optional<page::sources::SourceRows> rows);

    page::sources::SourcesClient client_;
    std::shared_ptr<const SourcesPage> page_;
    Clock clock_;
    page::sources::Connectivity connectivity_ = page::sources::Connectivity::Fine;
    Fetch fetch_;
};

class SyncController {
public:
    struct Message {
        bool all = false;
        page::sources::SyncOutcome outcome;
    };

    SyncController(page::sources::SourcesClient client, page::common::CredentialCell credential,
        std::shared_ptr<const SourcesPage> page, core::gobj::Ref<AdwToastOverlay> overlay,
        std::function<void()> refresh_page);
    ~SyncController();

    bool syncing() const { return *syncing_; }
    // The handler of both actions; `all` is set for "win.sync-all".
    void start(bool all);
    void tick();
    void start_pump(const core::Ticker& ticker);
    void stop()
    {
        credential_watch_.reset();
        pump_.stop();
    }

private:
    page::sources::SourcesClient client_;
    page::common::CredentialCell credential_;
    std::shared_ptr<const SourcesPage> page_;
    core::gobj::Ref<AdwToastOverlay> overlay_;
    std::function<void()> refresh_page_;
    core::ProvisioningWorker worker_;
    core::channel::Sender<Message> results_;
    core::channel::Receiver<Message> receiver_;
    std::shared_ptr<bool> syncing_ = std::make_shared<bool>(false);
    core::channel::Pump pump_;
    page::common::CredentialState::Watch credential_watch_;
};

struct SourcesControllers {
    // Both none without an API address.
    std::shared_ptr<InventoryController> inventory;
    std::shared_ptr<SyncController> sync;
};

struct SourcesLinks {
    // Where the detail page's link leads; none hides the link.
    std::optional<std::string> web_base_url;
    core::gobj::Ref<AdwToastOverlay> toast_overlay;
};

// Adds the four actions to the window and connects every handler of the
// page; without an API address no fetch or sync can run, and the catalogue
// can still be browsed.
SourcesControllers build_inventory_controller(GtkWindow* window, const std::shared_ptr<const SourcesPage>& page,
    const SourcesLinks& links, const std::optional<std::string>& api_base_url, page::common::CredentialCell credential,
    const core::Ticker& ticker = core::main_loop_ticker(), Clock clock = {});

// Lets whoever holds the slot cancel the inventory's request in flight.
void lend_job_slot(const SourcesControllers& controllers, const page::common::SharedJobSlotRef& slot);

// Cancels the inventory job and removes both pumps.
void teardown(SourcesControllers& controllers);

} // namespace quendry::window::sources
