/*
 * Drives the Places page. The constructor adds a merge step to the fetch that raises
 * ranked_generation_ whenever an answer carries a ranked list. request_task makes worker tasks
 * that copy the client and the current credential. The pump calls tick, which drains answers,
 * follows sign-in changes, renders only when the slot's generation moved, closes a stale place
 * detail, and sets whether refresh is enabled. controller_new adds the actions and connects
 * navigation and search. It connects refresh and "map" through a weak pointer, so those handlers
 * do nothing once the controller is gone.
 */
#include "window/places/controller.hpp"

#include "core/gobj.hpp"
#include "core/main_thread.hpp"
#include "window/places/history.hpp"
#include "window/places/nav.hpp"
#include "window/places/ranked.hpp"

#include <chrono>

namespace quendry::window::places {

namespace pp = page::places;
using page::common::SignInChange;

PlacesController::PlacesController(
    std::shared_ptr<const PlacesPage> page, pp::PlacesClient client, CredentialCell credential, UtcClock clock)
    : page_(std::move(page))
    , client_(std::move(client))
    , clock_(clock ? std::move(clock) : UtcClock([] { return core::UtcInstant(std::chrono::system_clock::now()); }))
    , fetch_(core::spawn_worker(), std::move(credential))
{
    fetch_.set_merge([this](std::optional<pp::PlacesView>& view, pp::PlacesMessage&& message) {
        // A new ranked list outdates a place detail opened from the old one.
        if (message.ranked) ++ranked_generation_;
        return pp::merge_answer(view, std::move(message));
    });
}

PlacesController::~PlacesController()
{
    // The pump's callback captures this, so it is stopped before the members are destroyed.
    stop();
}

void PlacesController::start_pump(const core::Ticker& ticker)
{
    fetch_.start(ticker, core::channel::PAGE_PUMP_MS, [this] { tick(); });
}

void PlacesController::stop()
{
    fetch_.stop();
}

PlacesFetch::TaskFactory PlacesController::request_task() const
{
    return [this](const std::monostate&, std::uint64_t request) {
        return PlacesFetch::Task(
            [client = client_, credential = *fetch_.credential(), request](const core::CancelToken& cancel) {
                return pp::get_places_overview(client, credential, request, cancel);
            });
    };
}

void PlacesController::on_refresh()
{
    core::assert_main_thread();
    fetch_.request_refresh(request_task());
}

void PlacesController::on_shown()
{
    core::assert_main_thread();
    const auto& slot = fetch_.slot();
    if (slot.data() || slot.loading()) return;
    fetch_.request_refresh(request_task());
}

void PlacesController::render()
{
    const auto& slot = fetch_.slot();
    // rendered_ starts empty, so the first tick always renders; after that only a new slot
    // generation renders again.
    if (rendered_ == slot.generation()) return;
    rendered_ = slot.generation();
    auto ranked_state = pp::classify_ranked(slot.data(), slot.loading(), slot.status());
    auto history_state = pp::classify_history(slot.data(), slot.loading(), slot.status());
    auto named_state = pp::classify_named(slot.data(), slot.loading(), slot.status());
    // The renderers work on a copy, so a handler running meanwhile may begin
    // a new request.
    auto view = slot.data().value_or(pp::PlacesView {});
    auto now = clock_();
    // The current year comes from the UTC calendar day of now, so around New Year it can differ
    // from the local year.
    auto year = static_cast<int>(std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(now)).year());
    render_ranked(page_->ranked, ranked_state, view.ranked, now);
    render_history(page_->history, history_state, view.years, view.statistics, year);
    render_named_places(page_->named, named_state, view.mine);
}

void PlacesController::tick()
{
    core::assert_main_thread();
    fetch_.drain();
    auto change = fetch_.follow_sign_in();
    // Only signing out or switching accounts clears the search; any other change keeps the query.
    if (change == SignInChange::SignedOut || change == SignInChange::Switched) {
        // The reset outdates an open place detail, and the next account must
        // not find the last one's query.
        ++ranked_generation_;
        gtk_editable_set_text(GTK_EDITABLE(page_->ranked.search.get()), "");
    }
    render();
    // This runs after drain and the sign-in check, the two places where ranked_generation_ can
    // rise during this tick.
    close_stale_detail(*page_, ranked_generation_);
    // Refresh stays disabled while a request is loading, so a second activation cannot start
    // another.
    g_simple_action_set_enabled(page_->refresh.get(), fetch_.signed_in() && !fetch_.slot().loading());
}

std::shared_ptr<PlacesController> controller_new(GActionMap* window, const std::shared_ptr<const PlacesPage>& page,
    const std::optional<std::string>& api_base_url, CredentialCell credential, UtcClock clock, bool start_pump)
{
    if (window) {
        g_action_map_add_action(window, G_ACTION(page->refresh.get()));
        g_action_map_add_action(window, G_ACTION(page->find.get()));
    }
    // Ctrl+F is shared with other pages' find actions: only the page on
    // screen may take it, also before its first "map".
    g_simple_action_set_enabled(page->find.get(), gtk_widget_get_mapped(GTK_WIDGET(page->page.get())));
    connect_navigation(page);
    connect_search(page);

    auto client = api_base_url ? pp::new_client(*api_base_url) : std::nullopt;
    // The actions are still added and navigation and search still connected, because those steps
    // run before this check.
    if (!client) return nullptr;
    // A missing credential cell is replaced by a fresh one, so the fetch always has a cell to
    // read.
    if (!credential) credential = page::common::new_credential_cell();
    auto controller
        = std::make_shared<PlacesController>(page, std::move(*client), std::move(credential), std::move(clock));
    if (start_pump) controller->start_pump();
    // The handlers hold only a weak pointer, so the page's signals do not keep the controller
    // alive.
    std::weak_ptr<PlacesController> weak = controller;
    core::gobj::connect<void(GSimpleAction*, GVariant*)>(
        page->refresh.get(), "activate", [weak](GSimpleAction*, GVariant*) {
            if (auto c = weak.lock()) c->on_refresh();
        });
    core::gobj::connect<void(GtkWidget*)>(GTK_WIDGET(page->page.get()), "map", [weak](GtkWidget*) {
        if (auto c = weak.lock()) c->on_shown();
    });
    return controller;
}

} // namespace quendry::window::places
