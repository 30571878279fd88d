#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <windows.h>

// The working folder and the trust the launcher puts in it, in the order
// the steps run. The launcher runs elevated. Before anything is written,
// the temporary folder is opened and refused when a party other than the
// user, Administrators and SYSTEM could change it. The folder is made fresh
// for each run, relative to that handle, and it and each file are created
// with their final descriptor (security_descriptors.h), so that no process
// of the user can ever open anything inside for a change. The handle that
// made the folder pins it (no delete sharing, neither write nor WRITE_DAC):
// it can be neither renamed nor removed while the handle is held. Each file
// is created relative to the pin and written, and checked, through the
// handle that created it. At the launch the pin goes to the started setup
// program, so that it lasts as long as that program does.
//
// The path is given once, as the ANSI text that the shell and the failure
// texts use; the folder's own calls go through its extended wide form.

// Takes the working folder's path, without a trailing backslash.
void SetWorkFolder(const std::string& path);

// The working folder's path, and that of a file in it.
const std::string& WorkFolderPath();
std::string WorkFilePath(const std::string& name);

// Makes the temporary folder's missing parents, opens it (links in its own
// path followed) and refuses it, before anything else is touched, with
// EOSError "Der temporäre Ordner ... ist nicht vor Änderungen durch andere
// geschützt" when another party could change it (OthersCanChange), or when
// it lies on a volume that keeps no descriptors (FAT, exFAT), on a network
// share or anywhere but a local fixed disk. Then removes a folder left by
// an earlier run, with everything in it, and makes the folder anew with its
// descriptor, relative to the temporary folder's handle, and pins it. The
// folder's `program` goes first: while it runs, EOSError "Die Installation
// wird bereits ausgeführt" is raised with nothing touched. A link in or as
// the folder raises EOSError "Kann ... nicht entfernen" naming it, and
// anything else that cannot be removed "Kann den Arbeitsordner ... nicht
// entfernen"; nothing is written then, and so it is for an entry that
// another process still holds after the retries (sharing_retry.h). A
// folder that the system refuses to create with Administrators as its
// owner (a process that is not elevated) raises EOSError "Kann ... nicht
// schützen". A temporary folder that cannot be opened, a file standing
// where the folder should be and a folder that cannot be made for another
// reason are left for the first file's creation to report.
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
