#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "resource_section_rewrite.h"
#include "sha256.h"

// The whole file at path; raises EFileAccessError otherwise.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path);

// WriteStaged, refusing first a path that names something other than a
// file (a device or FIFO would be replaced by the rename): OutputIsNoFile.
void WriteOutput(const std::string& path, const std::function<void(const std::string& temporaryPath)>& write);

// Writes bytes to path, staged (WriteOutput); with KeepPermissions::Yes a
// file that replaces an older one gets its permissions. Raises
// EFileAccessError or EStagedOutputError.
enum class KeepPermissions { No, Yes };
void WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes,
                    KeepPermissions keep = KeepPermissions::No);

// The same as WriteWholeFile, with the bytes given to the sink by write as
// they are made.
void WriteFileThrough(const std::string& path, KeepPermissions keep, const std::function<void(ImageSink&)>& write);

// Told, now and then, how many bytes of a file have been taken so far (the
// packer's EncodeProgress is the same type).
using BytesDone = std::function<void(std::size_t done)>;

// Reads the file at path in pieces of at most a MiB, giving each to take,
// and telling done after each. Returns the file's size; raises
// EFileAccessError.
std::uint64_t ReadInPieces(const std::string& path,
                           const std::function<void(const std::uint8_t* data, std::size_t size)>& take,
                           const BytesDone& done = {});

// The file's size, 0 when it cannot be had.
std::uint64_t FileSizeOrZero(const std::string& path);

// The file's size and SHA-256, read in pieces.
struct FileDigest {
    std::uint64_t size;
    Sha256Digest sha256;
};
FileDigest DigestOfFile(const std::string& path, const BytesDone& done = {});

