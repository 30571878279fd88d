#pragma once

#include <string>
#include <vector>

#include <windows.h>

// One entry of a folder, as its listing gives it.
struct FolderEntry {
    std::wstring name;
    DWORD attributes;
};

// The entries of the folder open as folder, without "." and ".."; false
// when it cannot be listed. A listing by path would open the folder again,
// which a handle of it with delete access refuses (Wine lists without
// delete sharing).
bool ListFolderByHandle(HANDLE folder, std::vector<FolderEntry>& entries);
