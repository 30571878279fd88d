#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The working folder and the trust the launcher puts in it. The folder is
// made fresh for each run, under a descriptor of its own; once the set is
// written and the setup program expanded, the folder and its files are
// locked so that the user's processes can read, run and delete them but no
// longer change them or add an entry, and then every file is checked
// against what was written. The folder is held open (pinned) from when it
// is made until ReleaseWorkFolder, so that it cannot be renamed or replaced
// meanwhile.
//
// The path is given once, as the ANSI text that the payload's file calls,
// the expansion and the shell use; the folder's own calls go through its
// extended wide form.

// Takes the working folder's path, without a trailing backslash.
void SetWorkFolder(const std::string& path);

// The working folder's path, and that of a file in it.
const std::string& WorkFolderPath();
std::string WorkFilePath(const std::string& name);

// Removes a folder left by an earlier run, with everything in it, and
// makes the folder anew with its descriptor, missing parents first. The
// folder's `program` goes first: while it runs, EOSError "Die Installation
// wird bereits ausgeführt" is raised with nothing touched. A link in or as
// the folder raises EOSError "Kann ... nicht entfernen" naming it, and
// anything else that cannot be removed "Kann den Arbeitsordner ... nicht
// entfernen"; nothing is written then, and so it is for an entry that
// another process still holds after the retries (sharing_retry.h). A file
// standing where the folder should be is left alone, and so is a folder
// that cannot be made: writing the first file reports either. A new folder
// that another process holds so that it cannot be pinned raises EOSError
// "Der Arbeitsordner ... wird von einem anderen Programm verwendet".
void MakeWorkFolderFresh(const std::string& program);

// Gives each of the named files, and then the folder, its locked
// descriptor. Where the volume keeps no descriptors (FAT, exFAT) it does
// nothing. A descriptor that cannot be set raises EOSError "Kann ... nicht
// schützen".
void LockWorkFolder(const std::vector<std::string>& names);

// Checks that the file `name` holds exactly the given bytes; otherwise
// raises EOSError "Datei ... wurde während der Installation verändert". A
// file that another process holds so that it cannot be read is waited for
// (sharing_retry.h); one still held after that raises EOSError "Datei ...
// wird von einem anderen Programm verwendet".
void CheckWorkFile(const std::string& name, const void* bytes, std::size_t size);

// The last look before the launch: an entry of the folder other than the
// named files raises EOSError "Unerwarteter Eintrag im Arbeitsordner" with
// its full path.
void CheckFolderHoldsOnly(const std::vector<std::string>& names);

// Lets go of the folder.
void ReleaseWorkFolder();
