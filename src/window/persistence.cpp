#include "window/persistence.hpp"

#include "window/actions.hpp"
#include "window/hooks.hpp"
#include "window/restore.hpp"
#include "window/ui_glue/shutdown.hpp"

#include <string>

namespace quendry::window {

using core::gobj::Ref;

namespace restore {

namespace {

std::optional<std::string> visible_canvas(const Ref<AdwViewStack>& stack)
{
    if (!stack) return std::nullopt;
    const char* name = adw_view_stack_get_visible_child_name(stack.get());
    if (!name) return std::nullopt;
    return std::string(name);
}

} // namespace

void save_navigation(const PersistenceContext& context)
{
    const char* visible = gtk_stack_get_visible_child_name(context.top_stack.get());
    if (!visible || std::string_view(visible) != "shell") return;

    NavRecord next = *context.saved_record;
    if (context.current && !context.current->empty()) {
        if (auto changed = with_destination(next, *context.current)) next = std::move(*changed);
    }
    const std::pair<const Ref<AdwViewStack>*, std::string_view> stacks[] = {
        {&context.money_stack, "money"},
        {&context.people_stack, "people"},
        {&context.places_stack, "map"},
    };
    for (const auto& [stack, destination] : stacks) {
        if (auto name = visible_canvas(*stack)) {
            if (auto changed = with_canvas(next, destination, *name)) next = std::move(*changed);
        }
    }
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
    actions::install_refresh_page(window, handles.current,
        {.metric_dataset_visible = hooks::metric_dataset_visible, .money_sheet_visible = hooks::money_sheet_visible});
    actions::install_fullscreen(window);

    const auto& record = *handles.saved_record;
    if (auto name = restore::saved_canvas(record, "money", restore::MONEY_CANVASES)) hooks::money_restore_canvas(*name);
    if (auto name = restore::saved_canvas(record, "people", restore::PEOPLE_CANVASES)) hooks::people_show_canvas(*name);
    if (auto name = restore::saved_canvas(record, "map", restore::PLACES_CANVASES)) hooks::places_restore_canvas(*name);

    PersistenceContext context {
        .top_stack = handles.top_stack,
        .saved_record = handles.saved_record,
        .current = handles.current,
        .money_stack = Ref<AdwViewStack>::retain(hooks::money_view_stack()),
        .people_stack = Ref<AdwViewStack>::retain(hooks::people_view_stack()),
        .places_stack = Ref<AdwViewStack>::retain(hooks::places_view_stack()),
        .state_dir = handles.state_dir,
    };

    core::gobj::connect<void(AdwNavigationSplitView*, GParamSpec*)>(handles.split_view.get(), "notify::content",
        [context](AdwNavigationSplitView*, GParamSpec*) { restore::save_navigation(context); });
    core::gobj::connect<void(GtkApplication*, GtkWindow*)>(application, "window-removed",
        [context, weak = core::gobj::WeakRef<GtkWindow>(GTK_WINDOW(window))](GtkApplication*, GtkWindow* removed) {
            auto main_window = weak.upgrade();
            if (!main_window || main_window.get() != removed) return;
            restore::save_navigation(context);
        });
    ui_glue::connect_app_shutdown(G_APPLICATION(application), ui_glue::ShutdownStep::Navigation,
        [context] { restore::save_navigation(context); });
}

} // namespace quendry::window
