#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace quendry::localdata::export_ {

using SharedCounter = std::shared_ptr<std::atomic<std::uint64_t>>;

// A shared counter with the value it held when a piece of work started;
// the work is stale once the counter moved on.
struct CounterWatch {
    SharedCounter counter;
    std::uint64_t seen = 0;

    static CounterWatch of(SharedCounter counter)
    {
        auto seen = counter ? counter->load() : 0;
        return {std::move(counter), seen};
    }
    bool moved() const { return counter && counter->load() != seen; }
};

} // namespace quendry::localdata::export_
