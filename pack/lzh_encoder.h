#pragma once

#include <cstddef>
#include <functional>

#include "bit_writer.h"
#include "input_chunks.h"

// How hard the encoder looks for the shortest stream.
enum class EncodeEffort {
    // The cheapest path through the matches found at every position.
    Best,
    // Lazy matching over hash chains: about twice as fast, a little
    // larger.
    Fast,
};

// Told, now and then, how many input bytes have been encoded so far.
using EncodeProgress = std::function<void(std::size_t encoded)>;

// The most threads that an encoding uses: beyond them, the parse and the
// sending, which follow the order of the input, set the pace.
constexpr int MostThreads = 8;

// The threads that an encoding uses when told 0: the cores that the
// process may run on, at most MostThreads.
int MachineThreads();

// Writes the LZHUF bit stream of the `size` bytes that `input` gives to
// `output`, the last partial byte padded with zero bits. The stream decodes
// to exactly the input (no match runs past its end or reaches window
// positions the decoder has neither preset nor written) and depends only on
// the input and the effort, never on `threads`.
//
// The input is read in order, and only the chunks in work are held. An input
// of more than one chunk is shared among `threads` threads (0:
// MachineThreads(), at most MostThreads; see ChunkPipeline), with three or
// more one of them the best effort's sender; all have ended when this
// returns or raises. `input` and `output` may be called on any of them, one
// call of each at a time and in order, `progress` only on the calling
// thread; their failures pass through unchanged.
void LzhEncode(std::size_t size, const ByteInput& input, const ByteOutput& output,
               const EncodeProgress& progress = {}, EncodeEffort effort = EncodeEffort::Best, int threads = 0);
