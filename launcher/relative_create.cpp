/*
 * Creates one new file or folder below an open folder handle through the native NtCreateFile.
 * CreateInFolder checks the name, has Create try with OBJ_DONT_REPARSE and, where that is rejected
 * as an invalid parameter, once more without it, and then looks at the attributes of what was
 * opened. Callers see Win32 conventions only: a handle, or INVALID_HANDLE_VALUE with the last
 * error set.
 */
#include "relative_create.h"

#include <winternl.h>

namespace {

using NtCreateFileCall = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK, PLARGE_INTEGER,
                                          ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);
using StatusToErrorCall = ULONG(NTAPI*)(NTSTATUS);

constexpr NTSTATUS InvalidParameter = static_cast<NTSTATUS>(0xC000000D);

// ntdll is loaded in every process and is a Known DLL; its calls are looked
// up, as the program imports only the system DLLs of the Win32 API.
template <typename Call>
Call NtdllCall(const char* name) {
    const auto found = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), name);
    return reinterpret_cast<Call>(reinterpret_cast<void (*)()>(found));
}

NTSTATUS Create(HANDLE folder, const std::wstring& name, bool directory, PSECURITY_DESCRIPTOR descriptor,
                DWORD access, DWORD sharing, ULONG attributes, HANDLE& created) {
    static const auto ntCreateFile = NtdllCall<NtCreateFileCall>("NtCreateFile");
    UNICODE_STRING text;
    text.Buffer = const_cast<PWSTR>(name.c_str());
    // Counted in bytes, without the terminating null: a name of 5 characters gives 10.
    text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    text.MaximumLength = text.Length;
    OBJECT_ATTRIBUTES object = {};
    object.Length = sizeof object;
    object.RootDirectory = folder;
    object.ObjectName = &text;
    object.Attributes = attributes;
    object.SecurityDescriptor = descriptor;
    IO_STATUS_BLOCK status = {};
    // Synchronous I/O requires the SYNCHRONIZE right, which the call below adds to the caller's
    // access; it lets the handle serve plain ReadFile and WriteFile calls without an OVERLAPPED.
    const ULONG options = (directory ? FILE_DIRECTORY_FILE : FILE_NON_DIRECTORY_FILE) | FILE_SYNCHRONOUS_IO_NONALERT |
                          FILE_OPEN_REPARSE_POINT;
    // FILE_CREATE fails when the name is taken instead of opening what is there;
    // MakeWorkFolderFresh relies on that to notice a folder made in the meantime.
    return ntCreateFile(&created, access | SYNCHRONIZE, &object, &status, nullptr,
                        directory ? 0 : FILE_ATTRIBUTE_NORMAL, sharing, FILE_CREATE, options, nullptr, 0);
}

}  // namespace

HANDLE CreateInFolder(HANDLE folder, const std::wstring& name, bool directory, PSECURITY_DESCRIPTOR descriptor,
                      DWORD access, DWORD sharing) {
    // With a backslash in the name, the entry could land in a folder below the one held open.
    if (name.empty() || name.find(L'\\') != std::wstring::npos) {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    HANDLE created = nullptr;
    NTSTATUS result =
        Create(folder, name, directory, descriptor, access, sharing, OBJ_CASE_INSENSITIVE | OBJ_DONT_REPARSE, created);
    // Systems before Windows 10 1607 refuse the flag.
    if (result == InvalidParameter)
        result = Create(folder, name, directory, descriptor, access, sharing, OBJ_CASE_INSENSITIVE, created);
    if (result < 0) {
        static const auto statusToError = NtdllCall<StatusToErrorCall>("RtlNtStatusToDosError");
        SetLastError(statusToError(result));
        return INVALID_HANDLE_VALUE;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(created, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        CloseHandle(created);
        // Set after CloseHandle, so that closing cannot replace the code the caller reads.
        SetLastError(ERROR_REPARSE_ATTRIBUTE_CONFLICT);
        return INVALID_HANDLE_VALUE;
    }
    return created;
}
