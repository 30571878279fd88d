#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <windows.h>

// The elevated launcher's working folder, in the order its steps run.
// Nothing is written until the temporary folder, opened, proves changeable
// by no one but the user, Administrators and SYSTEM. The folder is made
// fresh relative to that handle, and it and each file get their final
// descriptor at creation (security_descriptors.h), so no process of the user
// can open anything inside for a change. The handle that made the folder
// pins it against renaming and removal (no delete sharing, no write or
// WRITE_DAC access) and passes to the setup program at the launch; each file
// is created relative to the pin, and written and checked through its own
// handle. The path is given once, as the ANSI text of the shell and the
// failure texts; the folder's own calls use its extended wide form.

// Takes the working folder's path, without a trailing backslash.
void SetWorkFolder(const std::string& path);

// The working folder's path, and that of a file in it.
const std::string& WorkFolderPath();
std::string WorkFilePath(const std::string& name);

// Makes the temporary folder's missing parents and opens it (links in its
// path followed). Before anything else is touched, EOSError "Der temporäre
// Ordner ... ist nicht vor Änderungen durch andere geschützt" refuses it
// when another party could change it (OthersCanChange) or it is not on a
// local fixed disk whose volume keeps descriptors (not FAT, exFAT or a
// share). Then removes an earlier run's folder, its `program` first, and
// makes and pins the folder anew. EOSError, with nothing written:
// - "Die Installation wird bereits ausgeführt" while `program` runs;
// - "Kann ... nicht entfernen", naming a link in or as the folder;
// - "Kann den Arbeitsordner ... nicht entfernen" for anything else that
//   cannot be removed, also an entry held past the retries (sharing_retry.h);
// - "Kann ... nicht schützen" when the system refuses Administrators as the
//   owner (the process is not elevated).
// A temporary folder that cannot be opened, a file in the folder's place or
// another failure to make it is left for the first file's creation to report.
void MakeWorkFolderFresh(const std::string& program);

// Creates the file `name` new in the pinned folder, with its descriptor,
// for reading, writing and deleting, shared with no one, and returns the
// handle, which the folder keeps until the file is checked or discarded;
// INVALID_HANDLE_VALUE when it cannot be created (or the folder was not
// made).
HANDLE CreateWorkFile(const std::string& name);

// Deletes the file `name`, created and not yet checked, through its handle.
void DiscardWorkFile(const std::string& name);

// Checks through the handle that created it that the file `name` holds
// exactly the given bytes, and closes it; otherwise raises EOSError "Datei
// ... wurde während der Installation verändert". No other process can have
// opened the file meanwhile for its data: it was shared with no one.
void CheckWorkFile(const std::string& name, const void* bytes, std::size_t size);

// The last look before the launch, through the pin: an entry of the folder
// other than the named files raises EOSError "Unerwarteter Eintrag im
// Arbeitsordner" with its full path.
void CheckFolderHoldsOnly(const std::vector<std::string>& names);

// Gives the pin to the started process and closes the launcher's own, so
// that the folder stays pinned for as long as that process runs. A process
// that has ended already needs none; one that cannot be given it raises
// EOSError "Der Arbeitsordner ... kann dem Setup nicht übergeben werden".
void HandWorkFolderTo(HANDLE process);
