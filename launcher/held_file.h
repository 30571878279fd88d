#pragma once

#include <string>

#include <windows.h>

#include "file_layer.h"

// Which file a kernel32 handle refers to; false when the system cannot tell.
bool IdentityOf(HANDLE file, FileIdentity& identity);

// Opens the file at path for reading with read sharing only, so that while
// the handle is held nobody can write, replace, rename or delete it, and
// checks through the handle that it is the very file that was written, with
// the same bytes. A file that cannot be held, another file under its name,
// or other bytes raise EOSError "Datei %s wurde während der Installation
// verändert". Returns the handle, which the caller closes.
HANDLE HoldWrittenFile(const std::string& path, const WrittenFile& written);
