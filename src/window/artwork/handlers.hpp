#pragma once

#include "window/artwork/mod.hpp"

namespace quendry::window::artwork {

// Connects the drag, pointer and animation-setting handlers of a new view.
void connect_handlers(const ArtworkView& view);

} // namespace quendry::window::artwork
