#pragma once

#include <cstdint>
#include <string>

// The size of a launcher above which no 32-bit Windows can map its image: a 32-bit
// process that is not large-address-aware has 2 GiB of user address space,
// and the image must fit in one free range of it beside the system's DLLs.
constexpr std::uint64_t LargestMappableImage = 0x7FFFFFFFu;

// The largest launcher file seen to start under Wine: the 32-bit build
// under qemu-user (scripts/largest-launcher measures it).
constexpr std::uint64_t LargestKnownToStart = 96u << 20;

// Prints a warning on stderr when the launcher written at outputPath is
// larger than LargestKnownToStart.
void WarnIfLarge(const std::string& outputPath);
