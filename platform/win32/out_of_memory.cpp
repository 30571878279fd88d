/*
 * Installs a new-handler that ends a failed operator new in EOutOfMemory.
 */
#include "out_of_memory.h"

#include <cstdlib>
#include <new>

#include "platform_exceptions.h"

namespace {

void* MemoryReserve = nullptr;
constexpr std::size_t MemoryReserveSize = 64 * 1024;

void RaiseOutOfMemory() {
    // Freed before the throw, because the exception's message needs heap memory itself; a later
    // run frees null, which does nothing.
    std::free(MemoryReserve);
    MemoryReserve = nullptr;
    throw EOutOfMemory();
}

}  // namespace

void InstallOutOfMemoryHandler() {
    if (MemoryReserve == nullptr) MemoryReserve = std::malloc(MemoryReserveSize);
    std::set_new_handler(RaiseOutOfMemory);
}
