// The static command's first instructions, run before the C library starts.
//
// A tool run lasts a few milliseconds, and on a virtual machine each page
// fault is a trip through the host that costs more than mapping dozens of
// pages at once. Before `main`, the C library's start-up alone meets the
// program's code in a score of places (one for each string function it
// picks for this processor) and writes every page of the relocated data.
// Mapping the whole image here, in one call per segment, replaces those
// faults. Nothing is relocated yet and no thread pointer is set: the code
// below reaches only its own hidden symbols, through the instruction
// pointer, and the kernel directly.
#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/syscall.h>

#include <cstdint>

extern "C" {
// The linker's name for the program's own ELF header.
extern const ElfW(Ehdr) __ehdr_start __attribute__((visibility("hidden")));
void quendry_map_image() __attribute__((visibility("hidden"), no_stack_protector, used));
}

namespace {

constexpr std::uintptr_t PAGE = 4096;

[[gnu::always_inline]] inline void populate(std::uintptr_t from, std::uintptr_t to, long how)
{
    from &= ~(PAGE - 1);
    if (to <= from) return;
    long result;
    // Best effort: a kernel without these advices refuses them and the pages
    // fault in as before.
    asm volatile("syscall"
        : "=a"(result)
        : "0"(static_cast<long>(SYS_madvise)), "D"(from), "S"(to - from), "d"(how)
        : "rcx", "r11", "memory");
    (void)result;
}

} // namespace

extern "C" void quendry_map_image()
{
    const auto* header = &__ehdr_start;
    auto image = reinterpret_cast<std::uintptr_t>(header);
    const auto* segments = reinterpret_cast<const ElfW(Phdr)*>(image + header->e_phoff);
    // Where the image was placed: the header sits at the start of the
    // segment that maps the file from its first byte.
    std::uintptr_t bias = image;
    for (int i = 0; i < header->e_phnum; ++i) {
        if (segments[i].p_type == PT_LOAD && segments[i].p_offset == 0) {
            bias = image - segments[i].p_vaddr;
            break;
        }
    }
    for (int i = 0; i < header->e_phnum; ++i) {
        const auto& segment = segments[i];
        if (segment.p_type != PT_LOAD) continue;
        auto start = bias + segment.p_vaddr;
        populate(start, start + segment.p_memsz, (segment.p_flags & PF_W) ? MADV_POPULATE_WRITE : MADV_POPULATE_READ);
    }
}

// The entry point: the C library's own entry expects the stack and %rdx as
// the kernel left them, so %rdx is kept in a register the call preserves.
asm(R"(
    .text
    .globl quendry_entry
    .hidden quendry_entry
    .type quendry_entry, @function
quendry_entry:
    .cfi_startproc
    .cfi_undefined rip
    mov %rdx, %r12
    call quendry_map_image
    mov %r12, %rdx
    jmp _start
    .cfi_endproc
    .size quendry_entry, . - quendry_entry
)");
