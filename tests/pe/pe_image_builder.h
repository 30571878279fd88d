#pragma once

#include <cstdint>
#include <vector>

// A small PE32 image for the tests, laid out as the GNU linker lays out the
// launcher: headers, a code section, the resource section and the base
// relocations last. File alignment 0x200, section alignment 0x1000.
std::vector<std::uint8_t> TestImage(const std::vector<std::uint8_t>& resourceSection);

// The RVA of the resource section in TestImage.
constexpr std::uint32_t TestResourceRva = 0x2000;
