// The "Ask about this page" block and the single question button.
#pragma once

#include "page/common/prompt.hpp"

#include <adwaita.h>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quendry::window::prompts {

inline constexpr const char* PROMPT_TOOLTIP = "Opens Ask with this question. Nothing is sent yet.";

struct PromptsSection {
    GtkBox* section = nullptr;
    GtkBox* prompts_box = nullptr;
    std::shared_ptr<std::vector<std::string>> shown;
};

PromptsSection build_section();
void set_prompts(const PromptsSection& section, std::span<const page::common::Prompt> prompts);
GtkButton* ask_button(std::string_view label, const page::common::Prompt& prompt, std::string_view accessible_label);

// The "ask.prompt" handler: a string of at most 400 characters shows the
// Ask page (win.nav-chat) and then hands the text to the composer.
void on_prompt_action(GtkWindow* window, GVariant* parameter, const std::function<void(std::string)>& restore_prompt);

} // namespace quendry::window::prompts
