#pragma once

#include <string>

#include <windows.h>

// The real path of what the handle has open, links followed; empty when it
// is not known.
std::wstring FinalPath(HANDLE handle);

// Whether the entry `name`, open as entry, is a link of any kind: a reparse
// point, or an entry whose real path is not its folder's real path followed
// by its name. Wine shows a Unix link as what it names; only the real path
// tells.
bool IsLinked(HANDLE entry, DWORD attributes, const std::wstring& folderFinalPath, const std::wstring& name);
