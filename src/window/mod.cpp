#include "window/mod.hpp"

#include "window/actions.hpp"
#include "window/hooks.hpp"
#include "window/page_table.hpp"
#include "window/persistence.hpp"
#include "window/resident/wiring.hpp"
#include "window/restore.hpp"
#include "window/sidebar.hpp"
#include "window/ui_glue/shutdown.hpp"

#include <string>

namespace quendry::window {

using core::gobj::Ref;

namespace {

constexpr const char* HANDLES_KEY = "quendry-window-handles";

void free_handles(gpointer data)
{
    delete static_cast<std::shared_ptr<WindowHandles>*>(data);
}

GtkWidget* build_sidebar_page(GtkListBox* primary, GtkListBox* utility)
{
    auto* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
    gtk_widget_set_margin_top(box, 6);
    gtk_widget_set_margin_bottom(box, 6);
    gtk_widget_set_margin_start(box, 6);
    gtk_widget_set_margin_end(box, 6);
    if (!primary_destinations().empty()) gtk_box_append(GTK_BOX(box), GTK_WIDGET(primary));
    if (!utility_destinations().empty()) gtk_box_append(GTK_BOX(box), GTK_WIDGET(utility));

    auto* scrolled = gtk_scrolled_window_new();
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scrolled), box);

    auto* toolbar = adw_toolbar_view_new();
    adw_toolbar_view_add_top_bar(ADW_TOOLBAR_VIEW(toolbar), adw_header_bar_new());
    adw_toolbar_view_set_content(ADW_TOOLBAR_VIEW(toolbar), scrolled);
    return GTK_WIDGET(adw_navigation_page_new(toolbar, WINDOW_TITLE));
}

// The shell is not what the first frame shows: the window opens on the
// sign-in stack's restoring page. Kept invisible until the stack first
// shows it, the split view's tree costs the first frame no style work.
void show_split_view_with_shell(GtkStack* top_stack, AdwNavigationSplitView* split_view)
{
    auto shows_shell = [](GtkStack* stack, GtkWidget* split) {
        auto* child = gtk_stack_get_visible_child(stack);
        return child && (child == split || gtk_widget_is_ancestor(split, child));
    };
    auto* split = GTK_WIDGET(split_view);
    if (shows_shell(top_stack, split)) return;
    gtk_widget_set_visible(split, FALSE);
    auto connection = std::make_shared<core::gobj::SignalConnection>();
    auto id = core::gobj::connect<void(GtkStack*, GParamSpec*)>(top_stack, "notify::visible-child",
        [connection, weak = core::gobj::WeakRef<GtkWidget>(split), shows_shell](GtkStack* stack, GParamSpec*) {
            auto split = weak.upgrade();
            if (!split) return;
            if (!shows_shell(stack, split.get())) return;
            gtk_widget_set_visible(split.get(), TRUE);
            connection->disconnect();
        });
    *connection = core::gobj::SignalConnection(G_OBJECT(top_stack), id);
}

void add_nav_actions(AdwApplicationWindow* window, const sidebar::NavTargets& targets)
{
    for (const auto& destination : DESTINATIONS) {
        auto name = std::string(bare_nav_action(destination));
        actions::add_window_action(
            window, name.c_str(), [targets, &destination] { sidebar::on_nav_action(targets, destination); });
    }
}

// What building a page on first need takes. The window build sets
// `window_ready` once the window, the sign-in and the shared cells exist;
// from then on a page's controller starts as soon as its page is built,
// until the window goes: nothing would stop a controller started later.
struct PageBuilder {
    ContextRef context;
    std::shared_ptr<restore::NavRecord> saved_record;
    std::shared_ptr<CanvasStacks> canvas_stacks;
    bool window_ready = false;
    bool window_gone = false;
};

void build_page(PageBuilder& builder, const PageRow& row, PageSlot& slot)
{
    row.build(*builder.context, *destination_by_id(row.id), slot);
    // The saved canvas shows from the page's first frame. Saving changes a
    // page's canvas in the record only once the page is built, so a page
    // built late still finds the one saved in an earlier run.
    if (!row.canvases.empty()) {
        if (auto name = restore::saved_canvas(*builder.saved_record, row.id, row.canvases);
            name && row.restore_canvas) {
            row.restore_canvas(slot, *name);
        }
    }
    if (auto* stack = row.canvas_stack ? row.canvas_stack(slot) : nullptr) {
        builder.canvas_stacks->emplace_back(row.id, Ref<AdwViewStack>::retain(stack));
    }
}

void start_page(PageBuilder& builder, const PageRow& row, PageSlot& slot)
{
    if (slot.started || !slot.page) return;
    // Marked first: an init that looks up another page never restarts this one.
    slot.started = true;
    if (row.init) row.init(*builder.context, slot);
}

void realize_page(const std::weak_ptr<PageRegistry>& weak_pages, PageBuilder& builder, std::string_view id)
{
    auto pages = weak_pages.lock();
    if (!pages) return;
    for (std::size_t i = 0; i < page_table().size(); ++i) {
        const auto& row = page_table()[i];
        if (row.id != id) continue;
        auto& slot = pages->slots[i];
        if (!slot.page) build_page(builder, row, slot);
        if (builder.window_ready && !builder.window_gone) start_page(builder, row, slot);
        return;
    }
}

// Runs the shutdown of every started page whose row names this step; a page
// never built has nothing to stop.
void stop_pages(const std::weak_ptr<PageRegistry>& weak_pages, ui_glue::ShutdownStep step)
{
    auto pages = weak_pages.lock();
    if (!pages) return;
    for (std::size_t i = 0; i < page_table().size(); ++i) {
        const auto& row = page_table()[i];
        if (row.shutdown_step != step || !row.shutdown || !pages->slots[i].started) continue;
        row.shutdown(pages->slots[i]);
    }
}

// Every started page, whatever its step: the window is going.
void stop_all_pages(const std::weak_ptr<PageRegistry>& weak_pages)
{
    auto pages = weak_pages.lock();
    if (!pages) return;
    for (std::size_t i = 0; i < page_table().size(); ++i) {
        const auto& row = page_table()[i];
        if (row.shutdown && pages->slots[i].started) row.shutdown(pages->slots[i]);
    }
}

// The page controllers stop in the steps' order, whatever the table's.
void connect_controller_shutdowns(GApplication* application, const std::shared_ptr<PageRegistry>& pages)
{
    using ui_glue::ShutdownStep;
    constexpr ShutdownStep steps[] = {ShutdownStep::Understory, ShutdownStep::Metric, ShutdownStep::Sources,
        ShutdownStep::Money, ShutdownStep::Calendar, ShutdownStep::LocalSource, ShutdownStep::People,
        ShutdownStep::Places, ShutdownStep::Chat, ShutdownStep::Privacy};
    for (auto step : steps) {
        ui_glue::connect_app_shutdown(
            application, step, [step, weak = std::weak_ptr<PageRegistry>(pages)] { stop_pages(weak, step); });
    }
}

} // namespace

std::shared_ptr<WindowHandles> handles_of(GtkWindow* window)
{
    auto* data = static_cast<std::shared_ptr<WindowHandles>*>(g_object_get_data(G_OBJECT(window), HANDLES_KEY));
    return data ? *data : nullptr;
}

Ref<AdwApplicationWindow> open_main_window(AdwApplication* application)
{
    return build_main_window(application, storage::state_dir());
}

Ref<AdwApplicationWindow> build_main_window(AdwApplication* application, const storage::OptPath& state_dir)
{
    auto handles = std::make_shared<WindowHandles>();
    handles->context = new_window_context(G_APPLICATION(application), state_dir);
    auto& context = *handles->context;
    handles->state_dir = state_dir;

    // The split view, the current destination and the saved record.
    handles->split_view = Ref<AdwNavigationSplitView>::sink(ADW_NAVIGATION_SPLIT_VIEW(adw_navigation_split_view_new()));
    handles->current = std::make_shared<std::string>();
    handles->saved_record = std::make_shared<restore::NavRecord>(storage::load_navigation_file(state_dir));
    handles->canvas_stacks = std::make_shared<CanvasStacks>();

    // The pages built with the window, in the table's order; the others
    // wait for their first need.
    auto pages = std::make_shared<PageRegistry>();
    auto builder = std::make_shared<PageBuilder>(PageBuilder {
        .context = handles->context,
        .saved_record = handles->saved_record,
        .canvas_stacks = handles->canvas_stacks,
    });
    pages->realize = [weak = std::weak_ptr<PageRegistry>(pages), builder](
                         std::string_view id) { realize_page(weak, *builder, id); };
    for (std::size_t i = 0; i < page_table().size(); ++i) {
        const auto& row = page_table()[i];
        auto& slot = pages->slots[i];
        slot.id = row.id;
        if (row.built_with_window) build_page(*builder, row, slot);
    }
    handles->pages = pages;

    // The sidebar.
    handles->primary_list = Ref<GtkListBox>::sink(sidebar::build_destination_list(primary_destinations(), nullptr));
    handles->utility_list
        = Ref<GtkListBox>::sink(sidebar::build_destination_list(utility_destinations(), &context.badge));
    gtk_widget_set_name(GTK_WIDGET(handles->primary_list.get()), sidebar::PRIMARY_LIST_NAME);
    gtk_widget_set_name(GTK_WIDGET(handles->utility_list.get()), sidebar::UTILITY_LIST_NAME);
    sidebar::NavTargets targets {
        .split_view = core::gobj::WeakRef<AdwNavigationSplitView>(handles->split_view.get()),
        .primary_list = core::gobj::WeakRef<GtkListBox>(handles->primary_list.get()),
        .utility_list = core::gobj::WeakRef<GtkListBox>(handles->utility_list.get()),
        .current = handles->current,
        .pages = handles->pages,
    };
    sidebar::connect_row_activated(handles->primary_list.get(), primary_destinations(), targets);
    sidebar::connect_row_activated(handles->utility_list.get(), utility_destinations(), targets);
    sidebar::keep_selection_on_shown_page(handles->primary_list.get(), primary_destinations(), handles->current);
    sidebar::keep_selection_on_shown_page(handles->utility_list.get(), utility_destinations(), handles->current);
    adw_navigation_split_view_set_sidebar(handles->split_view.get(),
        ADW_NAVIGATION_PAGE(build_sidebar_page(handles->primary_list.get(), handles->utility_list.get())));

    // The restored destination fills the content before the window exists.
    sidebar::navigate(restore::find_destination(*handles->saved_record), handles->split_view.get(), handles->current,
        handles->primary_list.get(), handles->utility_list.get(), *handles->pages);

    // The toast overlay inside the sign-in shell's stack.
    handles->toast_overlay = context.toast_overlay;
    adw_toast_overlay_set_child(handles->toast_overlay.get(), GTK_WIDGET(handles->split_view.get()));
    std::optional<auth::SignInShell> shell;
    handles->top_stack = Ref<GtkStack>::sink(hooks::build_sign_in_page(handles->toast_overlay.get(), shell));

    // The window and its breakpoint.
    auto* window = ADW_APPLICATION_WINDOW(g_object_new(ADW_TYPE_APPLICATION_WINDOW, "application", application, "title",
        WINDOW_TITLE, "default-width", 1024, "default-height", 600, "width-request", 360, "height-request", 300,
        "content", handles->top_stack.get(), nullptr));
    auto owned = Ref<AdwApplicationWindow>::retain(window);
    handles->window = core::gobj::WeakRef<AdwApplicationWindow>(window);
    context.window = handles->window;
    auto* breakpoint = adw_breakpoint_new(adw_breakpoint_condition_parse("max-width: 800px"));
    GValue collapsed = G_VALUE_INIT;
    g_value_init(&collapsed, G_TYPE_BOOLEAN);
    g_value_set_boolean(&collapsed, TRUE);
    adw_breakpoint_add_setter(breakpoint, G_OBJECT(handles->split_view.get()), "collapsed", &collapsed);
    g_value_unset(&collapsed);
    adw_application_window_add_breakpoint(window, breakpoint);
    sidebar::keep_content_on_collapse(handles->split_view.get());

    // Actions and restore.
    actions::install_show_sidebar(window, handles->split_view.get());
    add_nav_actions(window, targets);
    wire_navigation_persistence(application, window, *handles);

    // Preferences and sign-in; the application starts self-update once the
    // window exists.
    hooks::wire_desktop_switches(context);
    auth::ControllerRef sign_in;
    if (shell) sign_in = hooks::build_sign_in_controller(window, std::move(*shell), context);
    hooks::build_welcome_page(sign_in);
    hooks::build_account_gate(sign_in, context);
    show_split_view_with_shell(handles->top_stack.get(), handles->split_view.get());
    handles->hold = std::make_shared<std::unique_ptr<ui_glue::HoldGuard>>();
    g_object_set_data_full(G_OBJECT(window), HANDLES_KEY, new std::shared_ptr<WindowHandles>(handles), free_handles);

    // Controllers with their stop handlers, then the background services,
    // whose handler runs last. A page built later starts as it is built.
    builder->window_ready = true;
    for (std::size_t i = 0; i < page_table().size(); ++i) {
        const auto& row = page_table()[i];
        if (!pages->slots[i].page && row.serve_unbuilt) row.serve_unbuilt(context);
    }
    for (std::size_t i = 0; i < page_table().size(); ++i)
        start_page(*builder, page_table()[i], pages->slots[i]);
    connect_controller_shutdowns(G_APPLICATION(application), pages);
    // The background services last: their shutdown handler runs after every
    // other, so the hold goes only once everything else has stopped.
    resident::wire_window(window, application, *handles,
        [weak = std::weak_ptr<PageRegistry>(pages)] { stop_pages(weak, ui_glue::ShutdownStep::Resident); });
    // The window's action group goes with the window, while the page state
    // holding its actions may outlive it: a controller still ticking would
    // announce an action's state to a group that no longer exists.
    core::gobj::connect<void(GtkWidget*)>(
        GTK_WIDGET(window), "destroy", [weak = std::weak_ptr<PageRegistry>(pages), builder](GtkWidget*) {
            builder->window_gone = true;
            stop_all_pages(weak);
        });
    return owned;
}

} // namespace quendry::window
