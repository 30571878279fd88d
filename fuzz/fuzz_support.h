#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Helpers shared by the fuzz targets. A failed check aborts, which libFuzzer
// reports as a finding together with the input.

using Bytes = std::vector<std::uint8_t>;

// Aborts with the text on stderr when the condition does not hold.
void Require(bool condition, const char* what);

// A folder of its own for one fuzzing process, on a memory-backed file
// system where there is one (/dev/shm), so that the many small files of a
// run cost no disk writes or flushes. Removed at the process's normal exit.
const std::string& ScratchFolder();

void WriteWholeFile(const std::string& path, const std::uint8_t* data, std::size_t size);
Bytes ReadWholeFile(const std::string& path);
bool FileExists(const std::string& path);

// The descriptor number that the next open will get; a run that leaks a
// descriptor moves it up.
int NextDescriptor();

// What LzhDecode did with a stream held in memory.
struct MemoryDecode {
    Bytes output;
    // Requests that found the stream used up.
    int missingBytes = 0;
    // LzhDecode's result: bits fetched ahead and not used.
    int unusedBits = 0;
};

MemoryDecode DecodeInMemory(const std::uint8_t* stream, std::size_t size, std::int32_t expandedSize);

// Whether the decode used bits of bytes the stream does not hold, by the
// rule that the expansion operation applies: a missing byte is harmless
// while all its 8 bits are still unused.
bool UsedMissingBits(const MemoryDecode& decode);
