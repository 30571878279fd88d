#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The size of the image that the loader maps (the optional header's size of
// the image) above which no 32-bit Windows can map a launcher: a 32-bit
// process that is not large-address-aware has 2 GiB of user address space,
// and the image must fit in one free range of it beside the system's DLLs.
constexpr std::uint64_t LargestMappableImage = 0x7FFFFFFFu;

// The largest launcher file seen to start under Wine: the 32-bit build
// under qemu-user (scripts/largest-launcher measures it).
constexpr std::uint64_t LargestKnownToStart = 96u << 20;

// Raises EHzlError for a launcher whose image no 32-bit Windows can map, and
// prints a warning on stderr for one larger than LargestKnownToStart.
void CheckLauncherSize(const std::string& outputPath, const std::vector<std::uint8_t>& launcher);
