// The count of sources needing attention, shown on the Sources row.
#pragma once

#include "core/gobj.hpp"

#include <adwaita.h>

#include <memory>
#include <optional>
#include <string>

namespace quendry::window::sidebar {

struct AttentionBadge {
    core::gobj::Ref<GtkLabel> label;
    // The row the badge annotates; empty until attached.
    std::shared_ptr<core::gobj::Ref<AdwActionRow>> row;
};

AttentionBadge new_attention_badge();
void attach_attention_badge(const AttentionBadge& badge, AdwActionRow* row);
void set_attention_badge(const AttentionBadge& badge, std::uint32_t count);

// None for 0, else "1 source needs attention" or "<n> sources need attention".
std::optional<std::string> attention_count_text(std::uint32_t count);

} // namespace quendry::window::sidebar
