#pragma once

#include <cstdint>
#include <string>

// The size of a launcher above which no 32-bit Windows can map its image.
// A 32-bit process that is not large-address-aware, as the launcher is not,
// has the user address space below 0x7FFF0000 (2 GB, on 32-bit and on
// 64-bit Windows alike), and its image is placed at 0x400000; the file's
// size stands for the image's, which is a little larger.
constexpr std::uint64_t LargestMappableImage = 0x7FFF0000u - 0x400000u;

// The largest launcher seen to start and do its whole job under Wine: the
// 32-bit build, run by qemu-user where the kernel refuses 32-bit code
// (scripts/largest-launcher). One of 96,477,696 bytes did not: its process
// had no room left for ole32.dll when the shell was asked to start the
// setup program.
constexpr std::uint64_t LargestKnownToStart = 85991936;

// Prints a warning on stderr when the launcher written at outputPath is
// larger than LargestKnownToStart.
void WarnIfLarge(const std::string& outputPath);
