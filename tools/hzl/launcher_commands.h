#pragma once

#include <string>

// The commands that read a built launcher without running it.

// hzl list LAUNCHER: prints the launcher's SHA-256, whether it is signed,
// its version strings and each payload row (resource, file, size, and for a
// compressed row the expanded size, the ratio and whether it expands
// cleanly). Returns 1 when the file is no launcher, or after the listing
// when a row is missing or does not expand; the message is on stderr.
int ListCommand(const std::string& launcherPath);

// hzl unpack [--expand] LAUNCHER DIR: writes the payload files into DIR
// (made when missing), and with expand also each compressed row's expanded
// file. Nothing is written unless the launcher carries every row of the
// payload table, each inside the file; every file appears only when
// complete.
int UnpackCommand(const std::string& launcherPath, const std::string& folder, bool expand);
