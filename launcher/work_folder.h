#pragma once

#include <string>
#include <vector>

#include <windows.h>

// The user's temporary folder, with its trailing backslash, in a form that
// the ANSI file calls can use: its exact ANSI text when that converts without
// loss and every path built from it fits MAX_PATH, otherwise the ANSI text of
// its short (8.3) form. longestTail is the length of the longest text that
// the caller appends to it. Raises EOSError when neither form exists.
std::string TempFolderPath(std::size_t longestTail);

// Whether the path names an existing folder.
bool FolderExists(const std::string& path);

// Creates the folder and its missing parents, outermost first. Reports
// nothing: a folder that cannot be created shows up when a file is written
// into it.
void CreateFolderPath(const std::string& path);

// Opens the working folder so that, while the handle is held, it can be
// neither renamed nor removed (no delete sharing), and checks through the
// handle that it is a folder and no link; a link raises EOSError naming it.
// When there is no folder (none, or a file in its place) nothing is opened
// and the result is INVALID_HANDLE_VALUE: writing the first file reports it.
HANDLE PinFolder(const std::string& folder);

// The last look before the launch: an entry of the folder other than the
// files named in keep raises EOSError "Unerwarteter Eintrag im Arbeitsordner"
// with its full path.
void CheckFolderHoldsOnly(const std::string& folder, const std::vector<std::string>& keep);

// Makes the file at path safe to create or truncate: a link (reparse point)
// there raises EOSError naming it, and a plain file that has another name
// elsewhere (a hard link) loses this one, so that writing it cannot change
// the other. Entries that cannot be looked at are left to the write.
void CheckOwnFile(const std::string& path);

// Removes every entry of the folder other than the files named in keep
// (matched without regard to case), folders with their contents. A reparse
// point (link or junction) is never entered or removed: one among the entries,
// or a folder that is itself one, raises EOSError naming it, and so does an
// entry that cannot be removed. The kept files are checked as CheckOwnFile
// checks them.
void ClearWorkFolder(const std::string& folder, const std::vector<std::string>& keep);
