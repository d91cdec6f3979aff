// The shell's handlers hold a few widgets weakly (the window, the split
// view, the sidebar lists, the full-screen action). When one is gone the
// handler writes exactly one debug line naming the capture and does nothing.
#pragma once

#include "core/gobj.hpp"

namespace quendry::core {

inline constexpr const char* WEAK_LOG_DOMAIN = "quendry-glue";

void log_failed_upgrade(const char* capture_name);

template <typename T> gobj::Ref<T> upgrade_or_log(const gobj::WeakRef<T>& weak, const char* capture_name)
{
    auto strong = weak.upgrade();
    if (!strong) log_failed_upgrade(capture_name);
    return strong;
}

} // namespace quendry::core
