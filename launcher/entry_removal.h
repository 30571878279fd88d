#pragma once

#include <string>
#include <vector>

#include <windows.h>

// Looking at and removing the entries of the working folder through handles
// of their own, so that no link can send a deletion elsewhere. Paths are
// extended paths (see wide_text.h).

struct FolderEntry {
    std::wstring name;
    DWORD attributes;
};

// The entries of the folder open as folder, listed through its handle: a
// listing by path would have to open the folder again, which a handle of it
// with delete access refuses (Wine lists without delete sharing). False
// when the folder cannot be listed.
bool ListFolderByHandle(HANDLE folder, std::vector<FolderEntry>& entries);

// The path of the entry `name` in the folder at `folder`.
std::wstring PathIn(const std::wstring& folder, const std::wstring& name);

// The path of the file or folder that a handle has open, empty when it is
// not known.
std::wstring FinalPath(HANDLE handle);

// Whether the entry `name`, open as entry, is a link of any kind: a reparse
// point, or an entry whose real path is not its folder's real path followed
// by its own name. Wine shows a Unix link as what it names, and only its
// real path tells.
bool IsLinked(HANDLE entry, DWORD attributes, const std::wstring& folderFinalPath, const std::wstring& name);

// What stopped a removal.
enum class Removal { Done, Linked, Failed };

// Removes the entry at path, a folder with everything in it: each entry is
// opened without following a link, checked through its handle and deleted
// through it. The handle shares no deletion, so that a folder stays where
// it is while its entries go first. A link of any kind is never entered or
// deleted (Wine's DeleteFile acts on a link's target): the removal stops
// there, as it does at an entry that cannot be removed. `stoppedAt` then
// names that entry. An open or deletion that another process's handle
// refuses is tried again (sharing_retry.h) before the entry counts as one
// that cannot be removed.
Removal RemoveEntry(const std::wstring& path, const std::wstring& folderFinalPath, std::wstring& stoppedAt);
