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
