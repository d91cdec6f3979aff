#include "core/prefault.hpp"

#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace quendry::core {

namespace {

// Anything smaller is a few faults at most: not worth a system call.
constexpr std::size_t WORTH_IT = 64 * 1024;

// More than the allocator's first stretch of heap: beyond it, the break is
// not this heap's end (a sanitizer's allocator keeps its heap elsewhere).
constexpr std::size_t HEAP_AT_MOST = 4 * 1024 * 1024;

#ifdef MADV_POPULATE_WRITE
std::uintptr_t page_size()
{
    static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    return page;
}

void populate(std::uintptr_t from, std::uintptr_t to, int how)
{
    from &= ~(page_size() - 1);
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, how);
}
#endif

} // namespace

void prefault(void* data, std::size_t size)
{
#ifdef MADV_POPULATE_WRITE
    if (size < WORTH_IT) return;
    auto start = reinterpret_cast<std::uintptr_t>(data);
    populate(start + page_size() - 1, (start + size) & ~(page_size() - 1), MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)size;
#endif
}

void prefault_reserve(std::string& text)
{
    prefault(text.data() + text.size(), text.capacity() - text.size());
}

void prefault_program()
{
#ifdef MADV_POPULATE_READ
    // The first object listed is the program itself.
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const auto& segment = info->dlpi_phdr[i];
                if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W)) continue;
                auto start = info->dlpi_addr + segment.p_vaddr;
                populate(start, start + segment.p_memsz, MADV_POPULATE_READ);
            }
            return 1;
        },
        nullptr);
#endif
}

void prefault_heap()
{
#ifdef MADV_POPULATE_WRITE
    void* probe = std::malloc(1);
    auto from = reinterpret_cast<std::uintptr_t>(probe) + page_size() - 1;
    auto to = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    std::free(probe);
    if (to > from && to - from <= HEAP_AT_MOST) populate(from, to, MADV_POPULATE_WRITE);
#endif
}

} // namespace quendry::core
