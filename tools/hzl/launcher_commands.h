#pragma once

#include <string>

// The commands that read a built launcher without running it.

// hzl list LAUNCHER: prints the launcher's SHA-256, its PE checksum against
// its bytes, whether it is signed and whether the signature's image digest
// matches, its version strings and each payload row (resource, file, size,
// for a compressed row the expanded size, the ratio and whether it expands
// cleanly, and the row's SHA-256 against the payload digest). Returns 1 when
// the file is no launcher, or after the listing when a check fails; the
// message is on stderr.
int ListCommand(const std::string& launcherPath);

// hzl verify LAUNCHER [SET_DIR]: the checks of list (checksum, signature
// digest, each row against the payload digest and its expansion) and, with
// a folder, each row against the set's file, or for a row packed from a
// plain file its expansion against that file. Returns 0 when every check
// passes, else 1.
int VerifyCommand(const std::string& launcherPath, const std::string& folder);

// hzl unpack [--expand] LAUNCHER DIR: writes the payload files into DIR
// (made when missing), and with expand also each compressed row's expanded
// file. Nothing is written unless the launcher carries every row of the
// payload table, each inside the file; every file appears only when
// complete.
int UnpackCommand(const std::string& launcherPath, const std::string& folder, bool expand);
