// Where the DLL search can be restricted, and what is done where it cannot.

#include <gtest/gtest.h>

#include <string>

#include <windows.h>

#include "dll_search.h"

namespace {

std::wstring LoadedFrom(const wchar_t* name) {
    const HMODULE module = GetModuleHandleW(name);
    if (module == nullptr) return L"<not loaded>";
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    return std::wstring(path, length);
}

// Whether path names the file `name` in the system folder; a 32-bit
// process on 64-bit Windows sees the 32-bit system folder's name.
bool InSystemFolder(const std::wstring& path, const wchar_t* name) {
    wchar_t system[MAX_PATH] = {};
    wchar_t wow64[MAX_PATH] = {};
    const UINT systemLength = GetSystemDirectoryW(system, MAX_PATH);
    const UINT wow64Length = GetSystemWow64DirectoryW(wow64, MAX_PATH);
    for (const std::wstring& folder : {std::wstring(system, systemLength), std::wstring(wow64, wow64Length)}) {
        const std::wstring expected = folder + L"\\" + name;
        if (!folder.empty() && CompareStringOrdinal(path.c_str(), -1, expected.c_str(), -1, TRUE) == CSTR_EQUAL)
            return true;
    }
    return false;
}

TEST(DllSearch, RestrictedWhereKernel32HasSetDefaultDllDirectories) {
    EXPECT_TRUE(RestrictDllSearchPath(GetModuleHandleA("kernel32.dll")));
}

// A module without the call stands for kernel32 of Windows 7 without its
// update: the run is refused, and the DLLs that the error box loads by name
// are in the process already, from the system folder.
TEST(DllSearch, RefusedWithoutSetDefaultDllDirectoriesAndTheBoxsDllsLoadedFromTheSystemFolder) {
    ASSERT_EQ(GetModuleHandleW(L"uxtheme.dll"), nullptr);
    EXPECT_FALSE(RestrictDllSearchPath(GetModuleHandleA("ntdll.dll")));
    for (const wchar_t* name : {L"dwmapi.dll", L"uxtheme.dll"}) {
        const std::wstring path = LoadedFrom(name);
        EXPECT_TRUE(InSystemFolder(path, name)) << name;
    }
}

}  // namespace
