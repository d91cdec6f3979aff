// The job slot the window shares between the sign-in and the Sources page:
// the Sources inventory lends it a way to cancel its request in flight, so
// a sign-out stops that request at once instead of at the page's next pump.
// Main thread only.
#pragma once

#include <functional>
#include <memory>

namespace quendry::page::common {

struct SharedJobSlot {
    // Cancels the lender's job in flight, if any; empty until a page lends it.
    std::function<void()> cancel;
};
using SharedJobSlotRef = std::shared_ptr<SharedJobSlot>;

inline void cancel_shared_job(const SharedJobSlotRef& slot)
{
    if (slot && slot->cancel) slot->cancel();
}

} // namespace quendry::page::common
