#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "resource_section_rewrite.h"
#include "sha256.h"

// The whole file at path; raises EHzlError ("cannot read ...") otherwise.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path);

// Writes bytes to path through a temporary file beside it that is renamed
// into place when complete (StagedOutput), so a failure leaves no partial
// file and an older file stays as it was. With KeepPermissions::Yes a file
// that replaces an older one gets its permissions. Raises EHzlError or
// EStagedOutputError.
enum class KeepPermissions { No, Yes };
void WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes,
                    KeepPermissions keep = KeepPermissions::No);

// The same as WriteWholeFile, with the bytes given to the sink by write as
// they are made.
void WriteFileThrough(const std::string& path, KeepPermissions keep, const std::function<void(ImageSink&)>& write);

// Reads the file at path in pieces of at most a MiB, giving each to take.
// Returns the file's size; raises EHzlError ("cannot read ...").
std::uint64_t ReadInPieces(const std::string& path,
                           const std::function<void(const std::uint8_t* data, std::size_t size)>& take);

// The file's size and SHA-256, read in pieces.
struct FileDigest {
    std::uint64_t size;
    Sha256Digest sha256;
};
FileDigest DigestOfFile(const std::string& path);

// Whether the two files hold the same bytes, read in pieces.
bool SameBytes(const std::string& a, const std::string& b);
