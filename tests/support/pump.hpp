// Drives a fetch that delivers its results only when ticked (as the page's
// timer would) until a condition holds or the test's patience runs out.
#pragma once

#include "support/patience.hpp"

#include <chrono>
#include <thread>

namespace quendry::test {

template <typename Fetch, typename Done>
bool pump_until(Fetch& fetch, Done done, std::chrono::milliseconds base = std::chrono::seconds(30))
{
    auto deadline = std::chrono::steady_clock::now() + patience(base);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        fetch.tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace quendry::test
