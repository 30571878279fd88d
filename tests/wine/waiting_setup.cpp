// A setup program that stays running. Started in the working folder, it
// first moves its current folder out of it, to the temporary folder, so
// that no handle of its own but one that it was given holds the working
// folder; it then looks for that handle, the launcher's pin, among its own
// handles, and writes into the temporary folder's "setup-running" what it
// found: "pin ACCESS" (the access granted to it, in hex) or "no pin". It
// runs until that file is deleted, or for at most two minutes, and writes
// nothing into the working folder.

#include <cstdio>
#include <string>

#include <windows.h>
#include <winternl.h>

namespace {

// The handle values that a process's first handles take.
constexpr ULONG_PTR LastHandleLookedAt = 0x4000;
constexpr int FileAccessInformation = 8;

// The final path of the handle, empty when it is not a file's or a folder's.
std::wstring FinalPathOf(HANDLE handle) {
    wchar_t path[MAX_PATH * 2] = {};
    const DWORD length = GetFinalPathNameByHandleW(handle, path, MAX_PATH * 2, FILE_NAME_NORMALIZED);
    return length == 0 || length >= MAX_PATH * 2 ? std::wstring() : std::wstring(path, length);
}

// The access that the handle was granted.
ULONG GrantedAccess(HANDLE handle) {
    using QueryCall = NTSTATUS(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, int);
    const auto query = reinterpret_cast<QueryCall>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationFile")));
    IO_STATUS_BLOCK status = {};
    ULONG access = 0;
    if (query(handle, &status, &access, sizeof access, FileAccessInformation) < 0) return 0;
    return access;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    wchar_t program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    std::wstring folder = program;
    folder.erase(folder.find_last_of(L'\\'));
    const std::wstring temp = folder.substr(0, folder.find_last_of(L'\\') + 1);
    SetCurrentDirectoryW(temp.c_str());
    const std::wstring running = temp + L"setup-running";

    std::string found = "no pin";
    const std::wstring wanted = L"\\\\?\\" + folder;
    for (ULONG_PTR value = 4; value <= LastHandleLookedAt; value += 4) {
        const auto handle = reinterpret_cast<HANDLE>(value);
        if (GetFileType(handle) != FILE_TYPE_DISK) continue;
        if (CompareStringOrdinal(FinalPathOf(handle).c_str(), -1, wanted.c_str(), -1, TRUE) != CSTR_EQUAL) continue;
        char text[32];
        std::snprintf(text, sizeof text, "pin %08lx", static_cast<unsigned long>(GrantedAccess(handle)));
        found = text;
        break;
    }
    const HANDLE report =
        CreateFileW(running.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(report, found.data(), static_cast<DWORD>(found.size()), &written, nullptr);
    CloseHandle(report);
    for (int waited = 0; waited < 120000 && GetFileAttributesW(running.c_str()) != INVALID_FILE_ATTRIBUTES;
         waited += 20) {
        Sleep(20);
    }
    return 0;
}
