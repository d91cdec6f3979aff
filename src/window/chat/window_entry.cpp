#include "window/chat/window_entry.hpp"

#include "window/mod.hpp"

namespace quendry::window::chat {

namespace {

void build(WindowContext& context, const Destination&, PageSlot& slot)
{
    auto chat = std::make_shared<ChatWindow>();
    chat->view = build_page();
    chat->credential = context.credential;
    chat->epoch = context.epoch;
    chat->ai_choice = context.ai_choice;
    slot.page = chat->view.page;
    slot.state = chat;
}

void init(WindowContext& context, PageSlot& slot)
{
    auto* chat = page_state<ChatWindow>(slot);
    auto window = context.window.upgrade();
    auto address = context.addresses.api_address();
    if (auto client = address ? page::chat::new_client(*address) : std::nullopt) {
        chat->controller = std::make_shared<ChatController>(chat->view, std::move(*client),
            ControllerInputs {
                .credential = chat->credential,
                .epoch = chat->epoch,
                .ai_choice = chat->ai_choice,
                .toast_overlay = context.toast_overlay,
            });
        chat->controller->start_pump();
    }
    connect_page(GTK_WINDOW(window.get()), chat->view, chat->controller);
    if (!window || !chat->controller) return;
    // The window's widgets go with the window while the controller may live
    // on until the page's state is freed: stop it with the window.
    std::weak_ptr<ChatController> weak = chat->controller;
    core::gobj::connect<void(GtkWidget*)>(GTK_WIDGET(window.get()), "destroy", [weak](GtkWidget*) {
        if (auto controller = weak.lock()) controller->teardown();
    });
}

// Until the page is built, the other pages' prompt buttons reach a stand-in
// for its prompt action: it builds the page, whose own action then takes
// over, and hands the prompt to it.
void serve_unbuilt(WindowContext& context)
{
    auto window = context.window.upgrade();
    auto address = context.addresses.api_address();
    // Without a client the page has no prompt action either.
    if (!window || !address || !page::chat::new_client(*address)) return;
    auto group = core::gobj::Ref<GSimpleActionGroup>::adopt(g_simple_action_group_new());
    auto action = core::gobj::Ref<GSimpleAction>::adopt(g_simple_action_new("prompt", G_VARIANT_TYPE_STRING));
    auto held = core::gobj::WeakRef<GtkWindow>(GTK_WINDOW(window.get()));
    core::gobj::connect<void(GSimpleAction*, GVariant*)>(
        action.get(), "activate", [held](GSimpleAction* self, GVariant* parameter) {
            auto window = held.upgrade();
            if (!window) return;
            // Building the page replaces this action's group with its own.
            auto keep = core::gobj::Ref<GSimpleAction>::retain(self);
            auto* chat = chat_of(window.get());
            if (!chat || !chat->controller) return;
            gtk_widget_activate_action_variant(GTK_WIDGET(window.get()), "ask.prompt", parameter);
        });
    g_action_map_add_action(G_ACTION_MAP(group.get()), G_ACTION(action.get()));
    gtk_widget_insert_action_group(GTK_WIDGET(window.get()), "ask", G_ACTION_GROUP(group.get()));
}

void shutdown(PageSlot& slot)
{
    if (auto* chat = page_state<ChatWindow>(slot); chat && chat->controller) chat->controller->teardown();
}

} // namespace

PageRow page_row()
{
    return PageRow {
        .id = "chat",
        .build = build,
        .init = init,
        .shutdown_step = ui_glue::ShutdownStep::Chat,
        .shutdown = shutdown,
        .serve_unbuilt = serve_unbuilt,
    };
}

ChatWindow* chat_of(GtkWindow* window)
{
    auto handles = handles_of(window);
    if (!handles) return nullptr;
    auto* slot = slot_for_destination(*handles->pages, "chat");
    return slot ? page_state<ChatWindow>(*slot) : nullptr;
}

} // namespace quendry::window::chat
