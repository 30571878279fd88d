#include "dll_search.h"

#include <windows.h>

void RestrictDllSearchPath() {
    // Looked up at run time: Windows 7 without its update lacks the call.
    using SetDefaultDllDirectoriesCall = BOOL(WINAPI*)(DWORD);
    const auto found = GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetDefaultDllDirectories");
    if (found != nullptr) {
        const auto setDefaultDllDirectories =
            reinterpret_cast<SetDefaultDllDirectoriesCall>(reinterpret_cast<void (*)()>(found));
        setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
        return;
    }
    // There, an empty DLL folder at least takes the current folder out of the search.
    SetDllDirectoryW(L"");
}
