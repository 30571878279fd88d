#include <cstdlib>
#include <new>

#include <windows.h>

#include "application.h"
#include "error_reporter.h"
#include "platform_exceptions.h"
#include "program_entry.h"

namespace {

// Held back at start-up and given up when the heap runs dry, so that the
// exception and the error box still find the little memory they need.
void* MemoryReserve = nullptr;
constexpr std::size_t MemoryReserveSize = 64 * 1024;

void RaiseOutOfMemory() {
    std::free(MemoryReserve);
    MemoryReserve = nullptr;
    throw EOutOfMemory();
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    MemoryReserve = std::malloc(MemoryReserveSize);
    std::set_new_handler(RaiseOutOfMemory);
    try {
        TApplication application(instance);
        Application = &application;
        ProgramMain();
        Application = nullptr;
    } catch (const Exception& failure) {
        ReportUnhandledException(failure);
    }
    return 0;
}
