#pragma once

#include <string>

// Removing an entry of the working folder through handles of its own, so
// that no link can send a deletion elsewhere. Paths are extended paths
// (wide_text.h).

// What stopped a removal.
enum class Removal { Done, Linked, Failed };

// Removes the entry at path, a folder with all it holds. A link is never
// entered or deleted (Wine's DeleteFile acts on its target): the removal
// stops there, or at an entry that cannot go even after the retries of
// sharing_retry.h, and `stoppedAt` names it.
Removal RemoveEntry(const std::wstring& path, const std::wstring& folderFinalPath, std::wstring& stoppedAt);
