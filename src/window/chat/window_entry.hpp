// The Ask page's row of the page table: the page and its controller are
// built the first time they are needed.
#pragma once

#include "page/common/credential.hpp"
#include "window/chat/controller.hpp"
#include "window/chat/view.hpp"
#include "window/page_row.hpp"

#include <adwaita.h>

#include <memory>

namespace quendry::window::chat {

struct ChatWindow {
    ChatView view;
    // None without an API address: the page shows, but nothing is sent.
    std::shared_ptr<ChatController> controller;
    page::common::CredentialCell credential;
    page::common::CredentialEpoch epoch;
    page::common::AiChoiceState ai_choice;
};

PageRow page_row();

// Null for a window without an Ask page.
ChatWindow* chat_of(GtkWindow* window);

} // namespace quendry::window::chat
