// The analytics switch. The stored choice lives with the application; the
// window reaches it only through this interface, which the application
// hands over once the window exists.
#pragma once

#include "core/gobj.hpp"

#include <adwaita.h>

#include <memory>

namespace quendry::window::settings {

inline constexpr const char* ANALYTICS_NOT_CONFIGURED = "Analytics is not configured in this build.";
inline constexpr const char* ANALYTICS_NOT_SAVED = "Could not save your choice. Analytics remains unchanged.";

class AnalyticsStore {
public:
    virtual ~AnalyticsStore() = default;
    // False when nothing readable is stored.
    virtual bool allowed() = 0;
    // Whether this build can send the event at all.
    virtual bool configured() = 0;
    // False when the choice could not be saved.
    virtual bool set_allowed(bool allowed) = 0;
};

struct AnalyticsRow {
    core::gobj::Ref<AdwSwitchRow> row;
    std::shared_ptr<AnalyticsStore> store;
    // The stored choice goes back on the switch from the main loop.
    core::gobj::SourceId put_back;
};

using AnalyticsRef = std::shared_ptr<AnalyticsRow>;

// Shows the stored choice and connects the handler; without a store the
// row stays insensitive with the not-configured sentence.
AnalyticsRef wire_analytics_row(AdwSwitchRow* row, std::shared_ptr<AnalyticsStore> store);

} // namespace quendry::window::settings
