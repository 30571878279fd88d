#pragma once

#include <cstdint>

#include "byte_stream.h"

// Decodes an LZHUF bit stream (LZSS over a 4096-byte window, literals and
// match lengths coded by an adaptive Huffman tree, distances by a fixed
// prefix code) from source into sink until at least expandedSize bytes have
// been produced; a zero or negative expandedSize produces nothing and calls
// neither callback.
//
// - The source and the sink are always called with a count of 1. A source
//   call that does not deliver exactly one byte counts as the byte 0x00, so
//   the end of the input reads as zero bits and decoding goes on; the caller
//   decides whether that is acceptable (see the result). The sink's reported
//   count is ignored, and the sink is never asked to flush.
// - The last match is copied whole, so up to MaxMatch - 1 bytes more than
//   expandedSize may reach the sink.
// - No input can make the decoder read or write outside its tables and its
//   window: every bit sequence decodes to a valid symbol, distance and length.
// - Failures: ElzhException when the tables cannot be obtained (then neither
//   callback is called); whatever the source or the sink raises ends the
//   decode and passes through unchanged. The tables are given back on every
//   way out.
//
// The same decoder runs over callables that the compiler can inline as
// LzhDecoding::LzhDecodeWith (lzh_decode_loop.h); this is that loop over the
// two function pointers.
//
// Returns the number of bits (0..16) that the bit reader fetched ahead and
// did not use. The reader fetches a byte only while a read needs bits and
// fewer than 9 are held, so the bits of a missing byte went unused exactly
// when this count is at least 8 per missing byte fetched.
int LzhDecode(std::int32_t expandedSize, ByteSource source, ByteSink sink);
