#pragma once

#include <cstdint>
#include <string>

#include "crc32.h"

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
// Which file an open handle refers to: the same two numbers for every name
// and handle of one file, other numbers for any other file.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
};
// False when the file layer cannot tell.
bool FileIdentityOf(FileHandle file, FileIdentity& identity);

// A file as its writer left it: which file it is, and the count and CRC-32
// of the bytes written into it.
struct WrittenFile {
    FileIdentity identity;
    std::int64_t size = 0;
    std::uint32_t crc32 = Crc32Start;
};
// These report nothing; their callers do not look at the outcome.
void FileFlush(FileHandle file);
void FileClose(FileHandle file);
void FileDelete(const std::string& path);
