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
