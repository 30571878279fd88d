#pragma once

#include <string>
#include <vector>

#include <windows.h>

// One entry of a folder, as its listing gives it.
struct FolderEntry {
    std::wstring name;
    DWORD attributes;
};

// The entries of the folder open as folder, without "." and "..", listed
// through its handle (a listing by path opens the folder again, which its
// handle with delete access refuses under Wine); false when it cannot be.
bool ListFolderByHandle(HANDLE folder, std::vector<FolderEntry>& entries);
