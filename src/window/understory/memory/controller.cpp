/*
 * Connects the memory search widgets to the GTK-free `MemorySearch`. It redraws them only when
 * that search reports a new render generation. Signal handlers reach the controller through a weak
 * pointer and forward typing, Return, retries, row picks and page pops to the search. On each pump
 * tick, `memory_tick` advances the search with the caller's time and then redraws the search area
 * and the "Saved memory" page. Handlers are connected only after the controller is owned by a
 * `shared_ptr`, which the weak pointers need.
 */
#include "window/understory/memory/controller.hpp"

#include "core/main_thread.hpp"
#include "core/worker.hpp"
#include "page/understory/memory/texts.hpp"
#include "window/ui_glue/widgets.hpp"

namespace quendry::window::understory::memory {

namespace {

namespace memory = page::understory::memory;
using core::gobj::connect;
using Weak = std::weak_ptr<MemoryController>;

// The stored generation makes repeated ticks cheap. If generation 4 was drawn and the tick still
// sees 4, nothing is touched; a 5 draws once. An Idle state is never drawn, because
// `render_memory_evidence` takes any state but Idle. Its generation is still recorded, so it is
// not looked at again until it changes.
void draw_evidence_if_changed(MemoryController& controller)
{
    const auto& evidence = controller.search.evidence();
    if (controller.rendered_evidence && *controller.rendered_evidence == evidence.render_generation) return;
    if (evidence.status != memory::EvidenceStatus::Idle) render_memory_evidence(controller.widgets.evidence, evidence);
    controller.rendered_evidence = evidence.render_generation;
}

// The banner notice depends on both the search state and `page_stale`. A change in `page_stale`
// alone does not redraw until the search generation moves.
void draw_search_if_changed(MemoryController& controller, bool page_stale)
{
    const auto& search = controller.search.search();
    if (controller.rendered_search && *controller.rendered_search == search.render_generation) return;
    render_memory_search(
        controller.widgets, memory::recall_view_state(search), memory::choose_notice(search, page_stale));
    controller.rendered_search = search.render_generation;
}

// A null text from the entry becomes an empty string, so callers never build a `std::string` from
// null.
std::string entry_text(GtkSearchEntry* entry)
{
    const char* text = gtk_editable_get_text(GTK_EDITABLE(entry));
    return text ? text : "";
}

// Return with an empty entry does nothing. If the text still needs a search, it is submitted at
// once. Otherwise the shown results already match, and Return moves focus to the first match so it
// can be opened from the keyboard.
void on_entry_activate(MemoryController& controller)
{
    auto text = entry_text(controller.widgets.search_entry.get());
    if (text.empty()) return;
    if (memory_search_needed(controller, text)) {
        submit_memory_search(controller, std::move(text));
        return;
    }
    if (auto* first = gtk_list_box_get_row_at_index(controller.widgets.results.get(), 0)) {
        gtk_widget_grab_focus(GTK_WIDGET(first));
    }
}

// A row index with no hit behind it does nothing and pushes no page. The page is pushed before the
// evidence is requested, so "Saved memory" is already visible when it shows the opening state.
void on_row_activated(MemoryController& controller, GtkListBoxRow* row)
{
    auto hit = memory_hit_at(controller, gtk_list_box_row_get_index(row));
    if (!hit) return;
    ui_glue::push_detail_page(controller.widgets.navigation.get(), controller.widgets.evidence.page.get());
    open_memory_evidence(controller, std::move(hit->ref));
    // The page shows the loading state at once, not the last memory opened.
    draw_evidence_if_changed(controller);
}

// The controller owns the widgets, and the widgets own these closures. Capturing only a weak
// pointer avoids a reference cycle. Once the controller is gone, each handler returns without
// doing anything.
template <typename F> auto with_controller(const Weak& weak, F&& body)
{
    return [weak, body = std::forward<F>(body)](auto... args) {
        if (auto controller = weak.lock()) body(*controller, args...);
    };
}

void connect_handlers(const MemoryControllerPtr& controller)
{
    Weak weak = controller;
    const auto& widgets = controller->widgets;
    connect<void(GtkSearchEntry*)>(widgets.search_entry.get(), "changed",
        with_controller(
            weak, [](MemoryController& c, GtkSearchEntry* entry) { memory_query_changed(c, entry_text(entry)); }));
    connect<void(GtkSearchEntry*)>(widgets.search_entry.get(), "activate",
        with_controller(weak, [](MemoryController& c, GtkSearchEntry*) { on_entry_activate(c); }));
    // Escape clears a non-empty entry without reaching the controller. Setting the text emits
    // "changed", and that handler passes the empty query to the search.
    connect<void(GtkSearchEntry*)>(widgets.search_entry.get(), "stop-search", [](GtkSearchEntry* entry) {
        if (!entry_text(entry).empty()) gtk_editable_set_text(GTK_EDITABLE(entry), "");
    });
    connect<void(GtkButton*)>(widgets.retry.get(), "clicked",
        with_controller(weak, [](MemoryController& c, GtkButton*) { retry_memory_search(c); }));
    connect<void(GtkListBox*, GtkListBoxRow*)>(widgets.results.get(), "row-activated",
        with_controller(weak, [](MemoryController& c, GtkListBox*, GtkListBoxRow* row) { on_row_activated(c, row); }));
    connect<void(GtkButton*)>(widgets.evidence.retry.get(), "clicked",
        with_controller(weak, [](MemoryController& c, GtkButton*) { retry_memory_evidence(c); }));
    // With no navigation view there is no page to pop, so no "popped" handler is connected.
    // Popping any page other than "Saved memory" leaves the evidence open.
    if (widgets.navigation) {
        connect<void(AdwNavigationView*, AdwNavigationPage*)>(widgets.navigation.get(), "popped",
            with_controller(weak, [](MemoryController& c, AdwNavigationView*, AdwNavigationPage* page) {
                if (page == c.widgets.evidence.page.get()) close_memory_evidence(c);
            }));
    }
}

} // namespace

MonotonicClock steady_clock()
{
    return [] { return std::chrono::steady_clock::now(); };
}

MemoryController::MemoryController(page::understory::memory::RecallClient client, core::ProvisioningWorker worker,
    page::common::CredentialCell credential, MemoryWidgets widgets_, MonotonicClock clock_)
    : search(std::move(client), std::move(worker), std::move(credential))
    , widgets(std::move(widgets_))
    , clock(std::move(clock_))
{
}

// This returns null, with nothing connected, when no API address is given or no recall client can
// be made from it.
MemoryControllerPtr build_memory_controller(const MemoryWidgets& widgets,
    const std::optional<std::string>& api_base_url, page::common::CredentialCell credential, MonotonicClock clock)
{
    core::assert_main_thread();
    if (!api_base_url) return nullptr;
    auto client = memory::new_recall_client(*api_base_url);
    if (!client) return nullptr;
    auto controller = std::make_shared<MemoryController>(
        std::move(*client), core::spawn_worker(), std::move(credential), widgets, std::move(clock));
    connect_handlers(controller);
    return controller;
}

void memory_query_changed(MemoryController& controller, std::string text)
{
    controller.search.query_changed(std::move(text), controller.clock());
}

bool memory_search_needed(const MemoryController& controller, std::string_view text)
{
    return controller.search.search_needed(text);
}

void submit_memory_search(MemoryController& controller, std::string text)
{
    controller.search.submit(std::move(text));
}

void retry_memory_search(MemoryController& controller)
{
    controller.search.retry();
}

std::optional<page::understory::memory::MemoryHit> memory_hit_at(const MemoryController& controller, int index)
{
    return controller.search.hit_at(index);
}

void open_memory_evidence(MemoryController& controller, std::string ref)
{
    controller.search.open_evidence(std::move(ref));
}

void retry_memory_evidence(MemoryController& controller)
{
    controller.search.retry_evidence();
}

void close_memory_evidence(MemoryController& controller)
{
    controller.search.close_evidence();
}

// A sign-out reported by this tick pops "Saved memory" if it is showing, so evidence is not left
// on screen. Both draws then run even when nothing changed; each returns early on an unchanged
// generation.
void memory_tick(const MemoryControllerPtr& controller, const MemoryWidgets& widgets, Instant now, bool page_stale)
{
    core::assert_main_thread();
    if (!controller) return;
    auto outcome = controller->search.tick(now);
    if (outcome.signed_out && evidence_showing(widgets)) adw_navigation_view_pop(widgets.navigation.get());
    draw_search_if_changed(*controller, page_stale);
    draw_evidence_if_changed(*controller);
}

// The evidence page is popped first so the search area it covers becomes visible. Focus and
// selection are only requested when a controller exists to answer typing.
void memory_find(const MemoryWidgets& widgets, AdwViewStack* stack, bool has_controller)
{
    core::assert_main_thread();
    if (evidence_showing(widgets)) adw_navigation_view_pop(widgets.navigation.get());
    if (stack) adw_view_stack_set_visible_child_name(stack, "memory");
    if (has_controller) ui_glue::focus_select_all_later(GTK_EDITABLE(widgets.search_entry.get()));
}

void shutdown_memory_search(MemoryController& controller)
{
    controller.search.shutdown();
}

} // namespace quendry::window::understory::memory
