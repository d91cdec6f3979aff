// Memory about to be filled whole, faulted in by one call instead of one
// fault per page as the filling reaches it. A fault is a trip through the
// kernel (on a virtual machine, often through the host as well); a buffer
// of a few hundred kilobytes written front to back takes dozens of them.
#pragma once

#include <cstddef>
#include <string>

namespace quendry::core {

// The whole pages inside [data, data + size). Best effort: a kernel that
// cannot do it leaves the pages to fault in as they are written.
void prefault(void* data, std::size_t size);

// The room `text` has reserved past its contents.
void prefault_reserve(std::string& text);

// The program's own code and constants, mapped in one call. A short-lived
// tool run otherwise meets its code one fault at a time, spread over every
// part of the binary it passes through. Only this program's segments, not
// those of the libraries it may have loaded.
void prefault_program();

// The heap the allocator already holds from the system, backed in one call:
// a run's first allocations would otherwise fault in its pages one by one.
void prefault_heap();

} // namespace quendry::core
