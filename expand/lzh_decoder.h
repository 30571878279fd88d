#pragma once

#include <cstdint>

#include "byte_stream.h"

// The callbacks' adapter of the decoder: LzhDecoding::LzhDecodeWith
// (lzh_decode_loop.h) over a ByteSource and a ByteSink given as function
// pointers, with that loop's contract, result and failures. The expansion
// does not go through it; the tests and the fuzz targets, which hold plain
// callbacks, do.
int LzhDecode(std::int32_t expandedSize, ByteSource source, ByteSink sink);
