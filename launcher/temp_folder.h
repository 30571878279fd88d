#pragma once

#include <string>

// The user's temporary folder, and the folders on the way to the working
// folder inside it.

// The user's temporary folder, with its trailing backslash, in a form that
// the ANSI file calls can use: its exact ANSI text when that converts without
// loss and every path built from it fits MAX_PATH, otherwise the ANSI text of
// its short (8.3) form. longestTail is the length of the longest text that
// the caller appends to it. Where kernel32 has GetTempPath2W (Windows 10 and
// 11 with the updates of 2021 on), it is asked: it gives SYSTEM a folder of
// its own instead of C:\Windows\Temp, where every user can make folders.
// Raises EOSError when no form exists.
std::string TempFolderPath(std::size_t longestTail);

// Whether the path names an existing folder.
bool FolderExists(const std::string& path);

// Creates the folder and its missing parents, outermost first. Reports
// nothing: a folder that cannot be created shows up when a file is written
// into it.
void CreateFolderPath(const std::string& path);
