#pragma once

#include <string>

// Removing an entry of the working folder through handles of its own, so
// that no link can send a deletion elsewhere. Paths are extended paths
// (wide_text.h).

// What stopped a removal.
enum class Removal { Done, Linked, Failed };

// Removes the entry at path, a folder with everything in it. Each entry is
// opened without following a link and deleted through that handle, which
// shares no deletion, so a folder stays where it is while it is emptied.
// A link is never entered or deleted (Wine's DeleteFile acts on its
// target): the removal stops there, as at an entry that cannot go, and
// `stoppedAt` names that entry. An entry another process holds is tried
// again (sharing_retry.h) before it counts as one that cannot go.
Removal RemoveEntry(const std::wstring& path, const std::wstring& folderFinalPath, std::wstring& stoppedAt);
