#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The expansion of a compressed payload file (hzl_container.h), from a file
// or from memory. Each succeeds only for a complete, exact expansion, and
// raises ELzrw1Exception (file, format and I/O) or ElzhException (decoder
// tables) with the text that names the file concerned.

// Expands the file at inputPath into outputPath, created or truncated. The
// input is held with read sharing only and the output without sharing; one
// expansion runs at a time. A failure deletes the output once created.
// Returns 1.
int DoExpandFile(const std::string& inputPath, const std::string& outputPath);

// DoExpandFile without the failure text: 1 on success, -1 on any failure.
// Never throws.
int ExpandFile(const std::string& inputPath, const std::string& outputPath);

// Takes the expanded bytes in order, in pieces of 1 to 32768 bytes.
using ExpandedBytesSink = std::function<void(const std::uint8_t* bytes, std::size_t count)>;

// The file at inputPath expanded as DoExpandFile expands it, into sink
// instead of a file, with the same texts. Pieces given before a failure are
// no expansion: the caller throws them away.
void ExpandFileInto(const std::string& inputPath, const ExpandedBytesSink& sink);

// The compressed payload file held in bytes[0..size), expanded as
// DoExpandFile expands it, with its texts naming `name`, into sink. Pieces
// given before a failure are no expansion: the caller throws them away.
void ExpandBytes(const std::uint8_t* bytes, std::size_t size, const std::string& name,
                 const ExpandedBytesSink& sink);

// ExpandBytes, returning the expanded bytes.
std::vector<std::uint8_t> ExpandBytes(const std::uint8_t* bytes, std::size_t size, const std::string& name);

// What the decoder makes of a bare stream held in memory, with no header and
// no end check, for callers that judge the end themselves.
struct MemoryDecode {
    // Up to MaxMatch - 1 bytes more than the size asked for.
    std::vector<std::uint8_t> output;
    // Stream bytes taken, and requests that found the stream used up.
    std::size_t bytesRead = 0;
    int missingBytes = 0;
    // The decoder's result: bits fetched ahead and not used.
    int unusedBits = 0;
};

// Decodes one byte a call, the path plain callbacks take, so that it can be
// held against the expansions, which put their bytes in place.
MemoryDecode DecodeInMemory(const std::uint8_t* stream, std::size_t size, std::int32_t expandedSize);
