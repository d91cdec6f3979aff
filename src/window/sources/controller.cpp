/*
 * Wires the Sources page's actions and signal handlers to two controllers and builds them.
 * InventoryController drives a PageFetch. Its observer classifies each answer into a connectivity
 * value, and its renderer writes rows, time, connectivity and status into the page's shared
 * snapshot. It then re-renders the root page, the search page if built, and the detail page.
 * SyncController submits one sync at a time to its own worker, drains results on its pump tick,
 * shows a toast, and after a successful sync-all activates the window's "refresh-page" action.
 * Pumps and action handlers reach the controllers through weak_ptr, and teardown stops both pumps.
 */
#include "window/sources/controller.hpp"

#include "core/channel.hpp"
#include "core/main_thread.hpp"
#include "core/text.hpp"
#include "page/common/page_text.hpp"
#include "page/sources/sync_text.hpp"
#include "window/ui_glue/launch.hpp"
#include "window/ui_glue/toast.hpp"
#include "window/ui_glue/widgets.hpp"

#include <utility>

namespace quendry::window::sources {

namespace ps = page::sources;
using page::common::FetchStatus;

namespace {

// Keeps action handlers written the same way as widget signal connections; the handler gets the
// action and its GVariant parameter, which is null for actions without a parameter type.
template <typename F> void on_activate(GSimpleAction* action, F&& handler)
{
    core::gobj::connect<void(GSimpleAction*, GVariant*)>(action, "activate", std::forward<F>(handler));
}

// Pointer identity against the navigation view's top page, so only that exact page object counts
// as visible.
bool visible(const SourcesPage& page, AdwNavigationPage* candidate)
{
    return adw_navigation_view_get_visible_page(page.navigation.get()) == candidate;
}

// Pushes the search page unless it shows, then focuses its entry once GTK
// has laid it out.
void open_search(const SourcesPage& page, bool select_all)
{
    // browse() builds the search page on first use, running its stored wiring and first render, so
    // this is where the lazy page comes into being.
    const auto& browse = page.browse();
    ui_glue::push_detail_page(page.navigation.get(), browse.page.get());
    ui_glue::focus_editable_later(GTK_EDITABLE(browse.entry.get()), select_all);
}

// Three cases: search page already on top only refocuses the entry with its text selected; detail
// page on top is popped, then search is pushed with select-all; otherwise search is pushed without
// selecting.
void open_search_from_action(const SourcesPage& page)
{
    if (const auto* browse = page.built_browse(); browse && visible(page, browse->page.get())) {
        ui_glue::focus_editable_later(GTK_EDITABLE(browse->entry.get()), true);
        return;
    }
    if (visible(page, page.detail.page.get())) {
        adw_navigation_view_pop(page.navigation.get());
        open_search(page, true);
        return;
    }
    open_search(page, false);
}

// The key goes into the shared selection first because render_detail reads it through
// detail.selected and returns early while it is empty.
void open_detail(const SourcesPage& page, const std::string& key)
{
    *page.selected = key;
    render_detail(page.detail);
    ui_glue::push_detail_page(page.navigation.get(), page.detail.page.get());
}

void on_search_changed(const BrowseContext& browse)
{
    std::string query = gtk_editable_get_text(GTK_EDITABLE(browse.entry.get()));
    // last_query keeps the previous text so a blank-to-typed transition can be seen. Example:
    // previous "  ", query "gm" resets the lens; then "gma" after "gm" keeps whatever lens is
    // active.
    auto previous = std::exchange(*browse.last_query, query);
    auto lens = active_lens(browse);
    // A search starts across every category; refining it keeps the lens.
    if (core::trim_white_space(previous).empty() && !core::trim_white_space(query).empty()) {
        // sync_lens_toggles raises the guard, so the toggles' own handlers skip rendering and only
        // the render below runs.
        if (lens != ps::ALL_CATEGORIES) sync_lens_toggles(browse, ps::ALL_CATEGORIES);
    }
    render_browse(browse);
}

using PagePtr = std::shared_ptr<const SourcesPage>;
using WeakPage = std::weak_ptr<const SourcesPage>;

// Handlers hold the page weakly: its widgets hold the handlers.
template <typename F> auto with_page(const WeakPage& weak, F&& body)
{
    // The weak pointer is locked on every emission; once the page is gone the signal is ignored.
    return [weak, body = std::forward<F>(body)](auto&&... args) {
        if (auto page = weak.lock()) body(*page, std::forward<decltype(args)>(args)...);
    };
}

// The search page's handlers, connected as it is built.
void wire_browse(const WeakPage& weak, const BrowseContext& browse)
{
    // Each catalogue row opens the detail for its own entry, whose key is copied into the handler
    // when wired.
    for (const auto& section : *browse.sections) {
        for (const auto& [entry, row] : section.rows) {
            core::gobj::connect<void(AdwActionRow*)>(row.get(), "activated",
                with_page(weak, [key = entry->key](const SourcesPage& p, AdwActionRow*) { open_detail(p, key); }));
        }
    }
    core::gobj::connect<void(GtkSearchEntry*)>(
        browse.entry.get(), "stop-search", with_page(weak, [](const SourcesPage& p, GtkSearchEntry* entry) {
            // Escape first clears typed text; a second Escape on an empty entry leaves the search
            // page.
            if (*gtk_editable_get_text(GTK_EDITABLE(entry)) != '\0') {
                gtk_editable_set_text(GTK_EDITABLE(entry), "");
            } else {
                adw_navigation_view_pop(p.navigation.get());
            }
        }));
    core::gobj::connect<void(GtkSearchEntry*)>(browse.entry.get(), "search-changed",
        with_page(weak, [](const SourcesPage& p, GtkSearchEntry*) { on_search_changed(p.browse()); }));
    for (const auto& [code, toggle] : browse.lenses) {
        core::gobj::connect<void(GtkToggleButton*)>(
            toggle.get(), "toggled", with_page(weak, [](const SourcesPage& p, GtkToggleButton* toggled) {
                // In a radio group the button turning off also emits "toggled"; only the newly
                // active one renders, and nothing renders while sync_lens_toggles holds the guard.
                if (*p.browse().guard || !gtk_toggle_button_get_active(toggled)) return;
                render_browse(p.browse());
            }));
    }
    core::gobj::connect<void(GtkButton*)>(browse.clear.get(), "clicked",
        with_page(weak, [](const SourcesPage& p, GtkButton*) { reset_search(p.browse()); }));
}

// Connects the find action, the root page's add row, the detail opener, the lazy search wiring and
// the detail link; the page is only referenced weakly from handlers.
void wire_navigation(const PagePtr& shared, const SourcesLinks& links, GtkWindow* window)
{
    const auto& page = *shared;
    WeakPage weak = shared;
    core::gobj::connect<void(GSimpleAction*, GVariant*)>(page.find.get(), "activate",
        with_page(weak, [](const SourcesPage& p, GSimpleAction*, GVariant*) { open_search_from_action(p); }));
    core::gobj::connect<void(GtkListBox*, GtkListBoxRow*)>(page.root.add_list.get(), "row-activated",
        with_page(weak, [](const SourcesPage& p, GtkListBox*, GtkListBoxRow*) { open_search(p, false); }));
    *page.root.open_detail = [weak](const std::string& key) {
        if (auto p = weak.lock()) open_detail(*p, key);
    };
    // Stored for when the search page is built, or applied at once if it already exists.
    set_browse_wiring(page, [weak](const BrowseContext& browse) { wire_browse(weak, browse); });

    *page.detail.links_available = links.web_base_url.has_value();
    core::gobj::WeakRef<GtkWindow> parent(window);
    // Window and overlay are held weakly; if either is gone, its upgrade is empty and a null
    // pointer is passed on to launch_uri.
    core::gobj::WeakRef<AdwToastOverlay> overlay(links.toast_overlay.get());
    core::gobj::connect<void(AdwActionRow*)>(page.detail.link.get(), "activated",
        [selected = page.selected, base = links.web_base_url, overlay, parent](AdwActionRow*) {
            // The selection is re-read on each activation; it stops when nothing is selected, the
            // key is not in the catalogue, or no link can be formed from the base.
            if (!*selected) return;
            const auto* entry = ps::find_entry(**selected);
            if (!entry) return;
            auto link = ps::web_source_link(base, entry->key);
            if (!link) return;
            auto shown = parent.upgrade();
            auto toasts = overlay.upgrade();
            ui_glue::launch_uri(shown.get(), toasts.get(), *link);
        });

    // Disabling find on unmap pairs with the map handler in build_inventory_controller that
    // enables it.
    core::gobj::connect<void(GtkWidget*)>(page.page.get(), "unmap",
        with_page(weak, [](const SourcesPage& p, GtkWidget*) { g_simple_action_set_enabled(p.find.get(), FALSE); }));
}

} // namespace

// The observer records success as Fine, a Network error as Offline and any other error as Failed;
// the renderer copies that value into the snapshot.
InventoryController::InventoryController(ps::SourcesClient client, page::common::CredentialCell credential,
    std::shared_ptr<const SourcesPage> page, Clock clock)
    : client_(std::move(client))
    , page_(std::move(page))
    , clock_(std::move(clock))
    , fetch_(core::spawn_worker(), std::move(credential))
{
    fetch_.set_observer([this](const Fetch::Message& message) {
        if (message.outcome) {
            connectivity_ = ps::Connectivity::Fine;
        } else {
            bool offline = message.outcome.error().kind == api::PageClientError::Kind::Network;
            connectivity_ = offline ? ps::Connectivity::Offline : ps::Connectivity::Failed;
        }
    });
    fetch_.set_renderer(
        [this](FetchStatus status, std::optional<ps::SourceRows> rows) { render(status, std::move(rows)); });
}

void InventoryController::start_fetch()
{
    // A new fetch starts from Fine so an earlier Offline or Failed does not linger; the observer
    // overwrites it when the answer arrives.
    connectivity_ = ps::Connectivity::Fine;
    fetch_.refresh([client = client_, cell = fetch_.credential()](std::monostate, std::uint64_t) {
        // The credential is read when the fetch starts, falling back to an empty secret; the
        // request itself runs on the worker with a cancel token.
        return Fetch::Task([client, credential = cell.value_or(core::SecretString())](const core::CancelToken& cancel) {
            return ps::get_connectors(client, credential, cancel);
        });
    });
}

void InventoryController::refresh()
{
    core::assert_main_thread();
    // The same two conditions drive the refresh action's enabled state in tick.
    if (fetch_.slot().loading() || !fetch_.signed_in()) return;
    start_fetch();
}

void InventoryController::fetch_on_map()
{
    core::assert_main_thread();
    // Only a map with no loaded data fetches; later maps show the cached rows.
    if (fetch_.slot().data()) return;
    refresh();
}

void InventoryController::tick()
{
    core::assert_main_thread();
    // Order per tick: take finished results, react to a sign-in change, render only if something
    // changed, then update the refresh action.
    fetch_.drain();
    auto change = fetch_.follow_sign_in();
    // After sign-out or an account switch the view returns to the root, and the selection and
    // search are cleared so nothing from the previous account stays visible.
    if (change == page::common::SignInChange::SignedOut || change == page::common::SignInChange::Switched) {
        adw_navigation_view_pop_to_page(page_->navigation.get(), page_->root_page.get());
        page_->selected->reset();
        if (const auto* browse = page_->built_browse()) reset_search(*browse);
    }
    fetch_.render_if_changed();
    g_simple_action_set_enabled(page_->refresh.get(), fetch_.signed_in() && !fetch_.slot().loading());
}

void InventoryController::render(FetchStatus status, std::optional<ps::SourceRows> rows)
{
    // The snapshot is shared with the detail and search pages, so filling it before rendering
    // makes all three read the same rows and time.
    auto& snapshot = *page_->snapshot;
    snapshot.rows = std::move(rows);
    snapshot.taken_at = clock_();
    snapshot.connectivity = connectivity_;
    snapshot.status = status;
    render_root_page(page_->root, status, snapshot.rows, snapshot.taken_at);
    render_browse_if_built(*page_);
    render_detail(page_->detail);
}

SyncController::SyncController(ps::SourcesClient client, page::common::CredentialCell credential,
    std::shared_ptr<const SourcesPage> page, core::gobj::Ref<AdwToastOverlay> overlay,
    std::function<void()> refresh_page)
    : client_(std::move(client))
    , credential_(std::move(credential))
    , page_(std::move(page))
    , overlay_(std::move(overlay))
    , refresh_page_(std::move(refresh_page))
    , worker_(core::spawn_worker())
{
    // Jobs send through results_; receiver_ is drained on the main thread in tick.
    auto [tx, rx] = core::channel::make_channel<Message>();
    results_ = std::move(tx);
    receiver_ = std::move(rx);
}

SyncController::~SyncController()
{
    // Stopping removes the pump whose callbacks capture this.
    stop();
}

void SyncController::start(bool all)
{
    core::assert_main_thread();
    // One sync at a time, and only with a credential cell that holds a value.
    if (*syncing_ || !credential_ || !*credential_) return;
    *syncing_ = true;
    core::job::submit_plain<Message>(
        worker_, results_, [client = client_, credential = **credential_, all](const core::CancelToken& cancel) {
            return Message {all, ps::post_connectors_sync(client, credential, cancel)};
        });
}

void SyncController::tick()
{
    core::assert_main_thread();
    // Each result clears the syncing flag, which re-enables both actions below.
    receiver_.drain([this](Message message) {
        *syncing_ = false;
        if (overlay_) {
            // The server's own detail may be the title: plain and whole.
            ui_glue::show_toast(overlay_.get(), ps::sync_result_text(message.outcome));
        }
        // Only a successful sync-all reloads the page.
        if (message.outcome && message.all && refresh_page_) refresh_page_();
    });
    bool enabled = credential_ && credential_->has_value() && !*syncing_;
    g_simple_action_set_enabled(page_->sync.get(), enabled);
    g_simple_action_set_enabled(page_->sync_all.get(), enabled);
}

void SyncController::start_pump(const core::Ticker& ticker)
{
    // The pump goes quiet when the channel is empty; set_wake makes a sent result wake it again.
    pump_.start(ticker, core::channel::PAGE_PUMP_MS, [this] { tick(); }, [this] { return receiver_.quiet(); });
    receiver_.set_wake(pump_.waker());
    // The sync actions follow the sign-in at the next tick.
    if (credential_) credential_watch_ = credential_->watch(pump_.waker());
}

SourcesControllers build_inventory_controller(GtkWindow* window, const std::shared_ptr<const SourcesPage>& shared,
    const SourcesLinks& links, const std::optional<std::string>& api_base_url, page::common::CredentialCell credential,
    const core::Ticker& ticker, Clock clock)
{
    const auto& page = *shared;
    // Without a window the actions are not registered, but handlers are still wired.
    if (window) {
        for (const auto& action : {page.refresh, page.sync, page.sync_all, page.find})
            g_action_map_add_action(G_ACTION_MAP(window), G_ACTION(action.get()));
    }
    wire_navigation(shared, links, window);
    if (!clock) clock = [] { return page::common::local_now(); };
    if (!credential) credential = page::common::new_credential_cell();

    SourcesControllers controllers;
    // No client without an API address, and new_client may itself yield none.
    auto client = api_base_url ? ps::new_client(*api_base_url) : std::nullopt;
    auto find = page.find;
    // Without a client only find is handled; refresh and sync stay disabled as created, and both
    // controllers stay empty.
    if (!client) {
        core::gobj::connect<void(GtkWidget*)>(
            page.page.get(), "map", [find](GtkWidget*) { g_simple_action_set_enabled(find.get(), TRUE); });
        return controllers;
    }
    controllers.inventory = std::make_shared<InventoryController>(*client, credential, shared, clock);
    std::weak_ptr<InventoryController> inventory = controllers.inventory;
    // The pump reaches the controller weakly, so it does not keep it alive.
    controllers.inventory->fetch().start(ticker, core::channel::PAGE_PUMP_MS, [inventory] {
        if (auto control = inventory.lock()) control->tick();
    });
    on_activate(page.refresh.get(), [inventory](GSimpleAction*, GVariant*) {
        if (auto control = inventory.lock()) control->refresh();
    });
    core::gobj::connect<void(GtkWidget*)>(page.page.get(), "map", [find, inventory](GtkWidget*) {
        g_simple_action_set_enabled(find.get(), TRUE);
        if (auto control = inventory.lock()) control->fetch_on_map();
    });

    core::gobj::WeakRef<GtkWindow> parent(window);
    // Reloads by activating the window's "refresh-page" action by name; nothing happens if the
    // window or action is gone.
    auto refresh_page = [parent] {
        auto shown = parent.upgrade();
        if (!shown) return;
        auto action = ui_glue::lookup_action(G_ACTION_MAP(shown.get()), "refresh-page");
        if (action) g_action_activate(action.get(), nullptr);
    };
    controllers.sync
        = std::make_shared<SyncController>(*client, credential, shared, links.toast_overlay, std::move(refresh_page));
    controllers.sync->start_pump(ticker);
    std::weak_ptr<SyncController> sync = controllers.sync;
    on_activate(page.sync.get(), [sync](GSimpleAction*, GVariant*) {
        if (auto control = sync.lock()) control->start(false);
    });
    on_activate(page.sync_all.get(), [sync](GSimpleAction*, GVariant*) {
        if (auto control = sync.lock()) control->start(true);
    });
    return controllers;
}

void lend_job_slot(const SourcesControllers& controllers, const page::common::SharedJobSlotRef& slot)
{
    if (!slot || !controllers.inventory) return;
    // Cancelling goes through a weak pointer, so a lent slot outliving the controllers does
    // nothing.
    slot->cancel = [inventory = std::weak_ptr<InventoryController>(controllers.inventory)] {
        if (auto control = inventory.lock()) control->fetch().cancel();
    };
}

void teardown(SourcesControllers& controllers)
{
    if (controllers.inventory) controllers.inventory->fetch().stop();
    if (controllers.sync) controllers.sync->stop();
}

} // namespace quendry::window::sources
