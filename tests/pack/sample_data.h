#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Inputs for the packer's tests, the same on every run.

// English-like words and punctuation, in lines.
std::vector<std::uint8_t> Text(std::size_t size);
// Bytes of a fixed pseudo-random sequence: incompressible.
std::vector<std::uint8_t> Noise(std::size_t size);
// Runs of one byte value, of lengths from 1 to several hundred.
std::vector<std::uint8_t> Runs(std::size_t size);

// Path of a real 32-bit Windows DLL of several MB from the Wine installation
// of the machine, or "" when there is none.
std::string WineDll();
