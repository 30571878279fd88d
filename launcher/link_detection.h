#pragma once

#include <string>

#include <windows.h>

// The real path of what the handle has open, links followed; empty when it
// is not known.
std::wstring FinalPath(HANDLE handle);

// Whether the entry `name`, open as entry, is a link: a reparse point, or
// one whose real path is not its folder's followed by its name (Wine shows
// a Unix link as what it names).
bool IsLinked(HANDLE entry, DWORD attributes, const std::wstring& folderFinalPath, const std::wstring& name);
