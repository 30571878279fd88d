#pragma once

#include <cstdint>

// The callbacks through which the decoder takes its input and gives its
// output. They take no context argument: each works on a state of its own
// module.
//
// ByteSource: copies up to count bytes into buffer (owned by the caller and
// at least count bytes long) and sets actualCount to the number delivered.
// An actualCount of 0 means the end of the input; the buffer is then left
// untouched.
//
// ByteSink: takes count bytes from buffer (owned by the caller) and sets
// actualCount to the number taken. A count of 0 asks the sink to write out
// whatever it holds; actualCount is then left alone.
//
// For both, a count above MaxByteCount is outside the contract. Either may
// raise an Exception-derived failure, which ends the caller's work.
constexpr std::uint16_t MaxByteCount = 32768;

using ByteSource = void (*)(std::uint8_t* buffer, std::uint16_t count, std::uint16_t& actualCount);
using ByteSink = void (*)(const std::uint8_t* buffer, std::uint16_t count, std::uint16_t& actualCount);
