#include "dll_search.h"

#include <string>

namespace {

// What showing a message box loads by name beyond the Known DLLs, which
// always come from the system folder: the theme's library and the one it
// imports, which goes first so that the theme's import finds it loaded.
constexpr const wchar_t* BoxDlls[] = {L"dwmapi.dll", L"uxtheme.dll"};

void LoadFromSystemFolder(const wchar_t* name) {
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return;
    LoadLibraryW((std::wstring(folder, length) + L"\\" + name).c_str());
}

}  // namespace

bool RestrictDllSearchPath(HMODULE kernel32) {
    // Looked up at run time: Windows 7 without its update lacks the call.
    using SetDefaultDllDirectoriesCall = BOOL(WINAPI*)(DWORD);
    const auto found = GetProcAddress(kernel32, "SetDefaultDllDirectories");
    if (found != nullptr) {
        const auto setDefaultDllDirectories =
            reinterpret_cast<SetDefaultDllDirectoriesCall>(reinterpret_cast<void (*)()>(found));
        if (setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)) return true;
    }
    // No list of what the shell's calls load could be complete, so the run
    // is refused; the empty DLL folder takes the current folder out of the
    // search meanwhile.
    SetDllDirectoryW(L"");
    for (const wchar_t* name : BoxDlls) LoadFromSystemFolder(name);
    return false;
}

// In the ANSI code page 1252, as the error box shows it.
EOSError UnsafeDllSearch() {
    return EOSError("Ohne das Windows-Update KB2533623 kann das Setup nicht sicher ausgef\xFChrt werden");
}
