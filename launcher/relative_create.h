#pragma once

#include <string>

#include <windows.h>

// Creating an entry of a folder through the folder's open handle
// (NtCreateFile with RootDirectory), not through a path: what another
// process does to the path after the folder was opened cannot send the
// creation elsewhere.

// Creates the entry `name` (one name, no backslash) new in the folder open
// as `folder`, a folder when `directory` is true, with the given descriptor,
// access and sharing, and returns its handle; on failure
// INVALID_HANDLE_VALUE, with GetLastError's code. No reparse point is
// followed: OBJ_DONT_REPARSE where the system takes it (Windows 10 1607 on),
// FILE_OPEN_REPARSE_POINT always, and an entry that shows as one is refused
// (ERROR_REPARSE_ATTRIBUTE_CONFLICT).
HANDLE CreateInFolder(HANDLE folder, const std::wstring& name, bool directory, PSECURITY_DESCRIPTOR descriptor,
                      DWORD access, DWORD sharing);
