#pragma once

#include <string>

#include <windows.h>

// Takes the named mutex that one launcher at a time holds for its whole
// run, in the session's own namespace. Returns its handle, which the caller
// closes at the end; raises EOSError "Die Installation wird bereits
// ausgeführt" when another launcher holds it.
HANDLE HoldLauncherMutex(const std::string& name);
