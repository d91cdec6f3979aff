/*
 * Drives the Understory page's two fetches, the twin and the findings, on one shared worker, with
 * a single pump tick that applies their answers, follows sign-in and credential-epoch changes,
 * feeds the memory search and redraws. Each fetch folds its messages into its own slot, and render
 * compares slot generations so unchanged data is not rebuilt. init_controller adds the window
 * actions and wires the page's map, unmap and action handlers. The controller exists only when
 * both clients can be made from the API address. Handlers hold weak pointers, so they do nothing
 * once the page or controller is gone.
 */
#include "window/understory/controller.hpp"

#include "core/gobj.hpp"
#include "core/main_thread.hpp"
#include "page/understory/findings_view.hpp"
#include "page/understory/twin_view.hpp"

namespace quendry::window::understory {

namespace pu = page::understory;
using page::common::FetchStatus;

// Members start in declaration order: epoch_ before seen_epoch_, and worker_ before both fetches
// that share it. A missing epoch is replaced by a fresh one, so follow_epoch always has one to
// load. seen_epoch_ takes its current value, so the first tick does not count as a change.
UnderstoryController::UnderstoryController(std::shared_ptr<const UnderstoryPage> page, pu::UnderstoryClient twin_client,
    pu::UnderstoryClient findings_client, CredentialCell credential, CredentialEpoch epoch,
    memory::MemoryControllerPtr memory)
    : page_(std::move(page))
    , twin_client_(std::move(twin_client))
    , findings_client_(std::move(findings_client))
    , epoch_(epoch ? std::move(epoch) : page::common::new_credential_epoch())
    , seen_epoch_(epoch_->load())
    // One worker runs both jobs in turn: the findings wait for the twin.
    , worker_(core::spawn_worker())
    , twin_(worker_, credential)
    , findings_(worker_, credential)
    , memory_(std::move(memory))
{
    // Each merge folds one worker message into the slot's optional data, creating it on the first
    // message.
    twin_.set_merge([](std::optional<pu::TwinPage>& data, pu::UnderstoryMessage&& message) {
        return pu::merge_twin_answer(data, std::move(message));
    });
    findings_.set_merge([](std::optional<pu::FindingsData>& data, pu::FindingsMessage&& message) {
        return pu::merge_findings(data, std::move(message));
    });
}

UnderstoryController::~UnderstoryController()
{
    // Stopping here ends the pumps, whose tick callback captures this, before any member is
    // destroyed.
    stop();
}

void UnderstoryController::start_pump(const core::Ticker& ticker)
{
    // Only the twin's pump calls tick; the findings' pump gets an empty callback.
    twin_.start(ticker, core::channel::PAGE_PUMP_MS, [this] { tick(); });
    // One tick serves the whole page: the findings' and the memory
    // search's pumps only keep it going while they have work out.
    findings_.start(ticker, core::channel::PAGE_PUMP_MS, [] { });
    twin_.pump().follow(findings_.pump());
    if (memory_) {
        // The memory search pump runs only when a memory controller was built.
        memory_->search.start_pump(ticker);
        twin_.pump().follow(memory_->search.pump());
    }
}

void UnderstoryController::stop()
{
    twin_.stop();
    findings_.stop();
    if (memory_) memory::shutdown_memory_search(*memory_);
}

void UnderstoryController::refresh()
{
    // Each task copies the client, the credential value at this moment and the request number, so
    // the worker job never reads controller state. The twin is queued first, so on the shared
    // worker the findings run after it.
    twin_.refresh([this](const std::monostate&, std::uint64_t request) {
        return TwinFetch::Task(
            [client = twin_client_, credential = *twin_.credential(), request](
                const core::CancelToken& cancel) { return pu::get_understory(client, credential, request, cancel); });
    });
    findings_.refresh([this](const std::monostate&, std::uint64_t request) {
        return FindingsFetch::Task([client = findings_client_, credential = *findings_.credential(), request](
                                       const core::CancelToken& cancel) {
            return pu::get_understory_findings(client, credential, request, cancel);
        });
    });
}

void UnderstoryController::on_refresh()
{
    core::assert_main_thread();
    if (twin_.slot().loading() || !twin_.signed_in()) return;
    refresh();
}

void UnderstoryController::on_shown()
{
    core::assert_main_thread();
    const auto& slot = twin_.slot();
    if (slot.data() || slot.loading() || !twin_.signed_in()) return;
    refresh();
}

void UnderstoryController::follow_epoch()
{
    // Example: the epoch moves from 3 to 4. seen_epoch_ becomes 4 and a refresh starts only if a
    // twin page is held, nothing is loading and the user is signed in. An empty page is fetched
    // later by on_shown.
    auto epoch = epoch_->load();
    if (epoch == seen_epoch_) return;
    seen_epoch_ = epoch;
    // A page already shown follows the new sign-in at once; an empty one
    // waits until it is shown.
    const auto& slot = twin_.slot();
    if (slot.data() && !slot.loading() && twin_.signed_in()) refresh();
}

void UnderstoryController::render()
{
    const auto& twin = twin_.slot();
    const auto& findings = findings_.slot();
    // Both optionals start empty, so the first call always renders.
    if (rendered_twin_ == twin.generation() && rendered_findings_ == findings.generation()) return;
    rendered_twin_ = twin.generation();
    rendered_findings_ = findings.generation();
    // Copies: a handler running while the widgets change may begin a new
    // request.
    auto twin_data = twin.data();
    auto findings_data = findings.data();
    // The twin section also shows a findings summary, so a findings-only change still redraws the
    // twin.
    render_twin(
        page_->twin, pu::compose_twin(twin_data, twin.status(), twin.has_data(), pu::findings_summary(findings_data)));
    render_findings(page_->findings, pu::compose_findings(pu::findings_view_state(findings_data)));
}

void UnderstoryController::tick()
{
    core::assert_main_thread();
    // Answers are applied first, then the sign-in is followed, which may reset both slots, then
    // the epoch. The memory search and the render come last, so they see the settled state.
    twin_.drain();
    findings_.drain();
    // A sign-out resets both slots; answers still on their way are stale.
    twin_.follow_sign_in();
    findings_.follow_sign_in();
    follow_epoch();
    const auto& slot = twin_.slot();
    // The memory tick is told true only when the twin fetch failed while an earlier page is still
    // held.
    if (memory_)
        memory::memory_tick(
            memory_, page_->memory, memory_->clock(), slot.status() == FetchStatus::Failed && slot.has_data());
    render();
    // This keeps the action's enabled state matching the guard in on_refresh.
    g_simple_action_set_enabled(page_->refresh_action.get(), twin_.signed_in() && !twin_.slot().loading());
}

std::shared_ptr<UnderstoryController> init_controller(GActionMap* window,
    const std::shared_ptr<const UnderstoryPage>& page, const std::optional<std::string>& api_base_url,
    CredentialCell credential, CredentialEpoch epoch, bool start_pump, memory::MonotonicClock clock)
{
    // With no window, neither action is added to a map.
    if (window) {
        g_action_map_add_action(window, G_ACTION(page->refresh_action.get()));
        g_action_map_add_action(window, G_ACTION(page->find_action.get()));
    }
    // Ctrl+F is shared with other pages' find actions: only the page on
    // screen may take it, also before its first "map".
    auto* page_widget = GTK_WIDGET(page->page.get());
    // The map signal may already have fired, so the starting state comes from the widget's current
    // mapped state.
    g_simple_action_set_enabled(page->find_action.get(), gtk_widget_get_mapped(page_widget));
    std::weak_ptr<const UnderstoryPage> weak_page = page;
    core::gobj::connect<void(GtkWidget*)>(page_widget, "map", [weak_page](GtkWidget*) {
        if (auto p = weak_page.lock()) g_simple_action_set_enabled(p->find_action.get(), TRUE);
    });
    core::gobj::connect<void(GtkWidget*)>(page_widget, "unmap", [weak_page](GtkWidget*) {
        if (auto p = weak_page.lock()) g_simple_action_set_enabled(p->find_action.get(), FALSE);
    });

    // Both clients are needed; if either cannot be made, no controller is built.
    auto twin_client = api_base_url ? pu::new_client(*api_base_url) : std::nullopt;
    auto findings_client = api_base_url ? pu::new_findings_client(*api_base_url) : std::nullopt;
    std::shared_ptr<UnderstoryController> controller;
    if (twin_client && findings_client) {
        // A new credential cell is made when none was given, so the fetches and the memory search
        // share one.
        if (!credential) credential = page::common::new_credential_cell();
        auto search = memory::build_memory_controller(page->memory, api_base_url, credential, std::move(clock));
        controller = std::make_shared<UnderstoryController>(page, std::move(*twin_client), std::move(*findings_client),
            std::move(credential), std::move(epoch), std::move(search));
        if (start_pump) controller->start_pump();
    }
    std::weak_ptr<UnderstoryController> weak = controller;
    core::gobj::connect<void(GSimpleAction*, GVariant*)>(
        page->find_action.get(), "activate", [weak_page, weak](GSimpleAction*, GVariant*) {
            auto p = weak_page.lock();
            if (!p) return;
            // The search entry takes the focus only when a search can be made.
            auto c = weak.lock();
            // The last argument is true only when a controller exists, has a memory search and is
            // signed in.
            memory::memory_find(p->memory, p->stack.get(), c && c->memory_search() && c->signed_in());
        });
    // The find action is wired even without a controller. Refresh and the fetch on map need one.
    if (!controller) return nullptr;
    core::gobj::connect<void(GSimpleAction*, GVariant*)>(
        page->refresh_action.get(), "activate", [weak](GSimpleAction*, GVariant*) {
            if (auto c = weak.lock()) c->on_refresh();
        });
    core::gobj::connect<void(GtkWidget*)>(page_widget, "map", [weak](GtkWidget*) {
        if (auto c = weak.lock()) c->on_shown();
    });
    return controller;
}

} // namespace quendry::window::understory
