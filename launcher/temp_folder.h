#pragma once

#include <string>

// The user's temporary folder, and the folders on the way to the working
// folder inside it.

// The user's temporary folder, with its trailing backslash, as ANSI text
// that converts exactly and leaves room for `longestTail` more characters
// within MAX_PATH: its own path, else its short (8.3) form; EOSError when
// neither serves. GetTempPath2W is asked where kernel32 has it (Windows 10
// and 11 updated from 2021 on): it gives SYSTEM a folder of its own instead
// of C:\Windows\Temp, where every user can make folders.
std::string TempFolderPath(std::size_t longestTail);

// Whether the path names an existing folder.
bool FolderExists(const std::string& path);

// Creates the folder and its missing parents, outermost first. Reports
// nothing: a folder that cannot be created shows up when a file is written
// into it.
void CreateFolderPath(const std::string& path);
