#pragma once

// Restricts where the process loads DLLs from to the system folder, so that
// a DLL planted beside the program (a download folder, say) is never loaded.
// Called first thing, before anything can load a DLL.
void RestrictDllSearchPath();
