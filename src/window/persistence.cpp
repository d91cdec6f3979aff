/*
 * Saves the navigation record. save_navigation starts from the last saved record, applies the
 * current destination and each built page's visible canvas, and writes the file only when the
 * result differs; the result then becomes the saved record. wire_navigation_persistence calls it
 * on three events: the split view's content changing, the main window being removed, and the
 * application's navigation shutdown step. All three closures copy one context, so they share its
 * saved record through the shared pointer. It also installs the refresh and fullscreen actions.
 */
#include "window/persistence.hpp"

#include "window/actions.hpp"
#include "window/page_table.hpp"
#include "window/restore.hpp"
#include "window/ui_glue/shutdown.hpp"

#include <string>

namespace quendry::window {

using core::gobj::Ref;

namespace restore {

namespace {

std::optional<std::string> visible_canvas(const Ref<AdwViewStack>& stack)
{
    // A page whose stack is missing or has no named visible child gives no name, so its saved
    // canvas stays as it was.
    if (!stack) return std::nullopt;
    const char* name = adw_view_stack_get_visible_child_name(stack.get());
    if (!name) return std::nullopt;
    return std::string(name);
}

} // namespace

void save_navigation(const PersistenceContext& context)
{
    const char* visible = gtk_stack_get_visible_child_name(context.top_stack.get());
    // Nothing is saved while any top-level child other than the shell is showing.
    if (!visible || std::string_view(visible) != "shell") return;

    NavRecord next = *context.saved_record;
    if (context.current && !context.current->empty()) {
        // An empty result from with_destination or with_canvas leaves next unchanged.
        if (auto changed = with_destination(next, *context.current)) next = std::move(*changed);
    }
    for (const auto& [destination, stack] : *context.canvas_stacks) {
        if (auto name = visible_canvas(stack)) {
            if (auto changed = with_canvas(next, destination, *name)) next = std::move(*changed);
        }
    }
    // Comparing against the saved record keeps repeated triggers, such as the several at quit,
    // from rewriting an unchanged file.
    if (next == *context.saved_record) return;
    // A failed write is tried again only once the record differs from the
    // last one decided on; the person is not told.
    (void)storage::save_navigation_file(context.state_dir, next);
    *context.saved_record = std::move(next);
}

} // namespace restore

void wire_navigation_persistence(
    AdwApplication* application, AdwApplicationWindow* window, const WindowHandles& handles)
{
    std::weak_ptr<const PageRegistry> weak_pages = handles.pages;
    actions::install_refresh_page(window, handles.current, [weak_pages](std::string_view id) {
        auto pages = weak_pages.lock();
        const auto* row = page_row(id);
        // The lambda answers whether page id shows its secondary view. A released registry, an
        // unknown id or a row without that hook all give false.
        if (!pages || !row || !row->secondary_showing) return false;
        // A page never built shows nothing.
        const auto* slot = built_slot(*pages, id);
        return slot && row->secondary_showing(*slot);
    });
    actions::install_fullscreen(window);

    PersistenceContext context {
        .top_stack = handles.top_stack,
        .saved_record = handles.saved_record,
        .current = handles.current,
        .canvas_stacks = handles.canvas_stacks,
        .state_dir = handles.state_dir,
    };

    core::gobj::connect<void(AdwNavigationSplitView*, GParamSpec*)>(handles.split_view.get(), "notify::content",
        [context](AdwNavigationSplitView*, GParamSpec*) { restore::save_navigation(context); });
    core::gobj::connect<void(GtkApplication*, GtkWindow*)>(application, "window-removed",
        [context, weak = core::gobj::WeakRef<GtkWindow>(GTK_WINDOW(window))](GtkApplication*, GtkWindow* removed) {
            auto main_window = weak.upgrade();
            // window-removed fires for any window of the application, and only the main window's
            // removal saves.
            if (!main_window || main_window.get() != removed) return;
            restore::save_navigation(context);
        });
    ui_glue::connect_app_shutdown(G_APPLICATION(application), ui_glue::ShutdownStep::Navigation,
        [context] { restore::save_navigation(context); });
}

} // namespace quendry::window
