// "Connect an agent": the chosen agent's configuration text and Copy.
#pragma once

#include "window/settings/view.hpp"

#include <optional>
#include <string>

namespace quendry::window::settings {

inline constexpr const char* NO_LAUNCH_PATH_TEXT = "Quendry could not determine its own executable path in this build.";

void wire_agent_page(const AgentPageWidgets& widgets, AdwToastOverlay* toasts, std::optional<std::string> command);
void agent_snippet_for_selection(const AgentPageWidgets& widgets, const std::string& command);

} // namespace quendry::window::settings
