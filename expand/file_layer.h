#pragma once

#include <cstdint>
#include <string>


// The thin file layer under the expansion operation: kernel32 on Windows,
// POSIX on the host, with the same meaning on both.
//
// A FileHandle is 0 when no file is open and negative when an open failed;
// only a handle greater than 0 refers to an open file. On Windows it is the
// kernel32 handle itself. Paths are 8-bit
// strings used exactly as given.
//
// Files are created without sharing, and opened for reading with read
// sharing only, so that a caller that holds the input open for reading (to
// keep it from being changed) can still have it expanded. POSIX knows no
// share modes, so the host layer refuses to open or create a file that it
// already holds open itself (the same device and inode), and leaves that
// file untouched.
using FileHandle = std::intptr_t;
constexpr FileHandle FileNotOpen = 0;

// Opens an existing file for reading.
FileHandle FileOpenRead(const std::string& path);
// Creates a file, or truncates an existing one, for reading and writing.
FileHandle FileCreate(const std::string& path);
// Reads up to count bytes; returns the number read (0 at the end of the
// file) or -1 when the read fails.
std::int32_t FileRead(FileHandle file, void* buffer, std::int32_t count);
// Writes count bytes; returns the number written (fewer when the volume is
// full) or -1 when the write fails.
std::int32_t FileWrite(FileHandle file, const void* buffer, std::int32_t count);
// These report nothing; their callers do not look at the outcome.
void FileFlush(FileHandle file);
void FileClose(FileHandle file);
void FileDelete(const std::string& path);
