#include "core/prefault.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace quendry::core {

namespace {

// Anything smaller is a few faults at most: not worth a system call.
constexpr std::size_t WORTH_IT = 64 * 1024;

} // namespace

void prefault(void* data, std::size_t size)
{
#ifdef MADV_POPULATE_WRITE
    if (size < WORTH_IT) return;
    static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    auto start = reinterpret_cast<std::uintptr_t>(data);
    auto from = (start + page - 1) & ~(page - 1);
    auto to = (start + size) & ~(page - 1);
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)size;
#endif
}

void prefault_reserve(std::string& text)
{
    prefault(text.data() + text.size(), text.capacity() - text.size());
}

} // namespace quendry::core
