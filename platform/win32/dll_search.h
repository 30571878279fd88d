#pragma once

#include <windows.h>

#include "platform_exceptions.h"

// Restricts where the process loads DLLs from to the system folder, so that
// a DLL planted beside the program (a download folder, say) is never loaded.
// Called first thing, before anything can load a DLL, with kernel32's
// module. Returns false where kernel32 lacks SetDefaultDllDirectories
// (Windows 7 without KB2533623), or the call fails: there the program's own
// folder stays first in the search of every DLL that a system call loads by
// name, and only the current folder can be taken out. The DLLs that showing
// the error box loads by name are then loaded from the system folder by
// their full paths, so that the box that refuses the run (UnsafeDllSearch)
// loads none from the program's folder.
bool RestrictDllSearchPath(HMODULE kernel32);

// The failure where the search cannot be restricted.
EOSError UnsafeDllSearch();
