#pragma once

#include <string>

// What a path names, following links, as the messages say it: "" for a
// plain file, "missing" for nothing at all, else "a folder", "a dangling
// link", "a FIFO", "a socket", "a device" or "not a plain file".
std::string EntryKind(const std::string& path);
