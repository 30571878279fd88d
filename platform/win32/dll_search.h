#pragma once

#include <windows.h>

#include "platform_exceptions.h"

// Restricts the DLL search to the system folder, so that a DLL planted
// beside the program (in a download folder, say) is never loaded; called
// first thing, with kernel32's module. Returns false where kernel32 lacks
// SetDefaultDllDirectories (Windows 7 without KB2533623) or the call fails:
// the program's folder then stays first in the search, and only the current
// folder is taken out. The DLLs that the error box loads by name are then
// loaded from the system folder by full path, so that the box refusing the
// run (UnsafeDllSearch) takes none from the program's folder.
bool RestrictDllSearchPath(HMODULE kernel32);

// The failure where the search cannot be restricted.
EOSError UnsafeDllSearch();
