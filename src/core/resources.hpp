#pragma once

namespace quendry::core {

// Registers the embedded data (icons, certificates, models). Static linking
// drops an unreferenced resource blob, so start-up registers it by name.
void register_resources();

} // namespace quendry::core
