/*
 * Prepares the process, then runs the program while the application object lives, and hands an
 * escaping Exception to the error reporter.
 */
#include <windows.h>

#include "application.h"
#include "dll_search.h"
#include "error_reporter.h"
#include "out_of_memory.h"
#include "program_entry.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    const bool restricted = RestrictDllSearchPath(GetModuleHandleA("kernel32.dll"));
    InstallOutOfMemoryHandler();
    try {
        // Thrown inside the try, so that the refusal is reported like other failures.
        if (!restricted) throw UnsafeDllSearch();
        TApplication application(instance);
        Application = &application;
        ProgramMain();
        Application = nullptr;
    } catch (const Exception& failure) {
        ReportUnhandledException(failure);
    }
    return 0;
}
